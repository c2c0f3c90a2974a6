// Mesh rendering: the pose of a mesh at a fractional key frame, rotated by three angles, moved,
// projected with the eye at depth -400 and drawn face by face, farthest first, in one of eleven
// shading modes through the fillers, which it points at the target first. The images it reads
// are the highlight map (a soft spot of light, computed on the first render and kept for the
// run), a 256 x 256 texture and an optional bump table. All per-frame work happens in the mesh's
// current arrays, which every render overwrites; nothing is allocated while drawing. A vertex
// whose pose is not finite or lies beyond +-2^31, or whose projection is not finite, is left out
// with its faces: such corners never reach the fillers.
#pragma once

#include <cstdint>

#include "render3d/bump.h"
#include "render3d/mesh.h"
#include "render3d/mesh_sort.h"

struct Bitmap;

// The shading modes; the number is the script's `type`.
enum MeshMode : int32_t {
  kMeshWire = 0,               // anti-aliased edges of intensity bb, both sides
  kMeshLitFlat = 1,            // flat, brightness from the normals squared
  kMeshHighlight = 2,          // highlight map by the normals, plus bb
  kMeshGlow = 3,               // flat, added, both sides
  kMeshScreenPlaced = 4,       // flat bb, placed at screen position (x, y)
  kMeshSmooth = 5,             // Gouraud from the normals, plus bb
  kMeshTexture = 6,            // the texture
  kMeshEnvironment = 7,        // the texture looked up by the normals
  kMeshTextureHighlight = 8,   // texture plus highlight map
  kMeshSmoothTexture = 9,      // texture plus Gouraud
  kMeshDots = 10,              // a disc at every vertex
  kMeshModeCount
};

// What one render draws besides the mesh: the values an Object asks for every frame.
struct MeshView {
  float frame = 0;             // fractional key frame
  float skew = 128;            // projection scale
  int32_t type = kMeshLitFlat; // shading mode 0-10; any other draws nothing
  float r = 50;                // dot size divisor (mode 10)
  float x = 0, y = 0, z = 0;   // placement: x right, y up, z away from the eye
  int32_t rr = 255, gg = 255, bb = 255;  // colour parts: colour = rr x 65536 + gg x 256 + bb, of which
                                         // the fillers take the low byte
  float a = 0, b = 0, c = 0;   // rotation angles in radians
};

// The highlight map: 256 x 256 intensities, texel (u, v) at [v * 256 + u]:
// trunc(255 x t(u) x t(v)) with t(i) = sin(i x 0.01227189613067115)^6 as a float.
const uint8_t* mesh_HighlightMap();

// Draws the mesh into target (its width is the row pitch) and returns it. texture is used when
// it is 256 x 256 (modes 6 to 10), bump may be none. A mesh without key frames draws nothing.
Bitmap& mesh_Render(Mesh& mesh, const MeshView& view, const BumpTable* bump, const Bitmap* texture, Bitmap& target);
