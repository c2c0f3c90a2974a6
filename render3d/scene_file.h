// Scene files: a static, lightmapped 3D set with its cameras, read from the data archive into one
// of eight program-wide scene slots. The file is little-endian and packed; counts are unsigned
// 16-bit, floats 32-bit, names 12 bytes zero-padded:
//   "BSP\n", two reserved words; T and T texture names; C and C cameras; O and O objects.
//   camera: name, nT, nE, nT target keys then nE eye keys (frame, x, y, z).
//   object: name; a 4 x 4 matrix (read and replaced); id, parent (0xFFFF: top level); nP position
//     keys (frame, x, y, z); nR rotation keys (frame, angle in radians, axis x, y, z); nV vertices
//     (x, y, z and two unused floats); nF faces (texture index, three vertex indices, plane nx, ny,
//     nz, d); nW tree vertices (five floats); the partition tree, checked and not kept.
// The scene in slot n takes its lightmaps from "map.n/oOOfFFF.png" (object and face positions,
// 0-based) and their corners from "map.n/lmap.log": 15 floats (x, y, z, u, v of three corners) for
// every face that has a picture, in file order. Loading reports failure by its result (a missing or
// truncated file, an index out of range, a track without keys, a scene without a camera); the
// caller chooses the message. A slot owns its scene and keeps it until it is loaded again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap.h"
#include "render3d/matrix.h"
#include "render3d/track.h"

inline constexpr int32_t scn_SlotCount = 8;
inline constexpr uint16_t scn_TopLevel = 0xFFFF;  // the parent id of a top-level object
inline constexpr size_t scn_NameBytes = 12;        // texture, camera and object names
inline constexpr const char* scn_LightTexture = "LIGHT";  // faces drawn at full intensity, without lightmap

struct scn_BitmapDeleter {
  void operator()(Bitmap* bitmap) const { bmp_Destroy(bitmap); }
};
using scn_Lightmap = std::unique_ptr<Bitmap, scn_BitmapDeleter>;

// A point p is in front of the plane when normal . p + d > 0.
struct ScenePlane {
  Vec3 normal;
  float d = 0;
};

// A lightmap corner: object-space position and lightmap position in texels.
struct LightmapCorner {
  float x = 0, y = 0, z = 0, u = 0, v = 0;
};

struct SceneFace {
  uint16_t texture = 0;
  bool light = false;  // the texture is called exactly "LIGHT": drawn at full intensity
  ScenePlane plane;
  std::array<uint16_t, 3> corners{};  // indices into the object's vertices
  scn_Lightmap lightmap;              // none: the face is drawn flat
  std::array<LightmapCorner, 3> mapCorners{};
};

struct SceneObject {
  uint16_t id = 0, parent = scn_TopLevel;
  std::string name;
  Mat4 base;  // the first rotation key's orientation (transposed), no translation
  PositionTrack position;
  RotationTrack rotation;
  std::vector<Vec3> vertices;
  std::vector<SceneFace> faces;
};

struct SceneCamera {
  std::string name;
  PositionTrack target, eye;
  Mat4 matrix, inverse;  // rewritten by every frame drawn
};

// A placed object: indices into SceneData::nodes (the same as the object's), -1 for none.
struct SceneNode {
  int32_t child = -1;
  int32_t sibling = -1;
};

struct SceneData {
  std::vector<std::string> textures;
  std::vector<SceneCamera> cameras;
  std::vector<SceneObject> objects;
  std::vector<SceneNode> nodes;  // one per object; only those reached from root are placed
  int32_t root = -1;             // the first top-level object, or -1
};

// The scene file called name, without its lightmaps, or null.
std::unique_ptr<SceneData> bsp_Read(std::string_view name);

// Loads the scene file and the lightmaps of slot into that slot. False, leaving the slot empty,
// when anything fails or slot is not 0..7.
bool scn_Load(int32_t slot, std::string_view name);

// The scene in slot, or null when it is empty or out of range.
SceneData* scn_Slot(int32_t slot);

// The archive names of slot's lightmaps: "map.SLOT/oOOfFFF.png" for the face at position face of
// the object at position object (0-based), and its corner file "map.SLOT/lmap.log".
std::string scn_LightmapName(int32_t slot, size_t object, size_t face);
std::string scn_CornerFileName(int32_t slot);
