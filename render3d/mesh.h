// Meshes: key-framed triangle meshes from the data archive, and the pose of the current render.
// The file, little-endian, without header or padding:
//   u16 F key frames, u16 V vertices, u16 N faces;
//   F x V x (f32 x, y, z)   positions, frame by frame, vertex by vertex within a frame;
//   N x (u16 i0, i1, i2)    faces: 0-based vertex numbers of their three corners;
//   V x (f32 u, v)          texture coordinates 0-1, shared by all frames.
// Normals are not stored: the loader derives each frame's vertex normals, 128 long, from the faces.
// A missing entry, a file too short for its header or its counts, and a face with a corner beyond
// V - 1 load as none; nothing is printed. The caller owns the mesh.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "render3d/fill.h"

struct MeshVector {
  float x = 0, y = 0, z = 0;
  bool operator==(const MeshVector&) const = default;
};

using MeshFace = std::array<int32_t, 3>;  // corner vertex numbers

// One entry of the depth order: a face and the truncated sum of its corners' depths.
struct MeshOrder {
  int32_t face = 0;
  int32_t key = 0;
};

struct Mesh {
  int32_t faceCount = 0;    // N
  int32_t frameCount = 0;   // F
  int32_t vertexCount = 0;  // V
  std::vector<MeshFace> faces;             // N
  std::vector<MeshOrder> order;            // N, rebuilt and sorted by every render
  std::vector<MeshVector> positions;       // F x V key-frame positions
  std::vector<MeshVector> normals;         // F x V key-frame vertex normals, 128 long (0 for a vertex of no face)
  std::vector<MeshVector> positionDeltas;  // F x V when F > 1: the next key frame (frame 0 after the last) minus this
  std::vector<MeshVector> normalDeltas;    // F x V when F > 1
  std::vector<MeshVector> current;         // V: the pose of the current render, then screen x, y and depth
  std::vector<MeshVector> currentNormals;  // V: the pose's normals, then rotated
  std::vector<FillTexCoord> texCoords;     // V: u x 255, v x 255, in texels
};

// Reads a mesh from an open file positioned at its first byte; none when the file is refused.
// Memory grows only with the bytes the file really holds, so counts larger than the file cost nothing.
std::unique_ptr<Mesh> mesh_Read(std::FILE* file);

// The archive entry called name (ASCII case ignored) as a mesh; none when it is missing or refused.
std::unique_ptr<Mesh> mesh_Load(std::string_view name);

// One key frame's vertex normals, as the loader derives them: for every vertex of frame, the mean
// of the cross products (p1 - p0) x (p2 - p0) of the faces it is a corner of (each face once, in
// face order; larger faces weigh more), scaled to length 128. A vertex of no face keeps what
// normals holds for it (the loader's 0: never shaded); a mean of length 0 is only multiplied by
// 128. Every corner must lie within frame; normals is as long as frame.
void mesh_VertexNormals(std::span<const MeshVector> frame, std::span<const MeshFace> faces,
                        std::span<MeshVector> normals);

// Sets the current positions and normals to the pose at a fractional key frame: frame a + t with
// a whole and 0 <= t < 1 lies the fraction t of the way from key frame a mod F to the next one
// (the last leads back to frame 0), so the pose repeats every F frames, below 0 as well. A frame
// that is not finite counts as 0. A one-frame mesh takes its one pose whatever the frame.
void mesh_SetFrame(Mesh& mesh, float frame);
