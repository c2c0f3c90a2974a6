// Sections: the byte reader; cameras and objects; the partition tree; the hierarchy; lightmaps and
// the slots.
#include "render3d/scene_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/archive.h"
#include "platform/picture.h"

namespace {

constexpr size_t kLightmapFloats = 15;

// The program-wide scene table.
std::array<std::unique_ptr<SceneData>, scn_SlotCount> slots;

// ---- Byte reader -------------------------------------------------------------------------------
// Little-endian fields from a stream, through a buffer of its own. Once the stream ends inside a
// field every later read fails too and gives zeros, so a caller may read a whole record and check
// once.

class ByteReader {
 public:
  explicit ByteReader(std::FILE* file) : file_(file) {}
  bool ok() const { return ok_; }

  void Read(unsigned char* out, size_t count) {
    while (count > 0 && ok_) {
      if (position_ == filled_ && !Refill()) break;
      size_t n = std::min(count, filled_ - position_);
      std::memcpy(out, buffer_.data() + position_, n);
      position_ += n, out += n, count -= n;
    }
    if (!ok_) std::memset(out, 0, count);
  }
  uint16_t U16() {
    unsigned char b[2];
    Read(b, 2);
    return uint16_t(b[0] | b[1] << 8);
  }
  float F32() {
    unsigned char b[4];
    Read(b, 4);
    uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  }
  Vec3 Point() {
    float x = F32(), y = F32();
    return {x, y, F32()};
  }
  // 12 bytes; the text ends at the first zero byte or after all 12.
  std::string Name() {
    unsigned char b[scn_NameBytes];
    Read(b, scn_NameBytes);
    const char* text = reinterpret_cast<const char*>(b);
    return std::string(text, strnlen(text, scn_NameBytes));
  }
  void Skip(size_t count) {
    unsigned char scrap[64];
    while (count > 0 && ok_) {
      size_t n = std::min(count, sizeof scrap);
      Read(scrap, n);
      count -= n;
    }
  }

 private:
  bool Refill() {
    filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    position_ = 0;
    ok_ = filled_ > 0;
    return ok_;
  }
  std::FILE* file_;
  std::array<unsigned char, 4096> buffer_;
  size_t position_ = 0, filled_ = 0;
  bool ok_ = true;
};

// ---- Cameras and objects -----------------------------------------------------------------------

// count keys of 16 bytes: frame, x, y, z. A track needs at least one key.
bool ReadPositionTrack(ByteReader& in, uint16_t count, PositionTrack& track) {
  for (uint16_t i = 0; i < count && in.ok(); i++) {
    PositionKey key;
    key.frame = in.F32();
    key.point = in.Point();
    track.keys.push_back(key);
  }
  trk_Prepare(track);
  return in.ok() && count > 0;
}

bool ReadCamera(ByteReader& in, SceneCamera& camera) {
  camera.name = in.Name();
  uint16_t targets = in.U16(), eyes = in.U16();
  return ReadPositionTrack(in, targets, camera.target) && ReadPositionTrack(in, eyes, camera.eye);
}

// Rotation keys of 20 bytes: frame, angle, axis. The first key's orientation becomes the base
// matrix (the transpose of its rotation matrix) and the key itself the identity, so the track
// turns relative to it.
bool ReadRotationTrack(ByteReader& in, SceneObject& object) {
  uint16_t count = in.U16();
  std::vector<RotationKey>& keys = object.rotation.keys;
  for (uint16_t i = 0; i < count && in.ok(); i++) {
    float frame = in.F32(), angle = in.F32();
    keys.push_back(trk_RotationKey(frame, angle, in.Point()));
  }
  if (!in.ok() || keys.empty()) return false;
  Mat3 first = quat_ToMatrix(keys[0].value);
  object.base = Mat4{};
  for (int row = 0; row < 3; row++)
    for (int column = 0; column < 3; column++) object.base.m[row][column] = first[column][row];
  object.base.m[3][3] = 1;
  keys[0].value = keys[0].incoming = keys[0].outgoing = Quat{};
  keys[0].spin = {-0.0f, 0, 0, 0};
  trk_Prepare(object.rotation);
  return true;
}

// Faces of 24 bytes: texture index, three vertex indices, plane.
bool ReadFaces(ByteReader& in, size_t textureCount, SceneObject& object) {
  uint16_t count = in.U16();
  for (uint16_t i = 0; i < count && in.ok(); i++) {
    SceneFace face;
    face.texture = in.U16();
    for (uint16_t& corner : face.corners) corner = in.U16();
    face.plane.normal = in.Point();
    face.plane.d = in.F32();
    if (face.texture >= textureCount) return false;
    for (uint16_t corner : face.corners)
      if (corner >= object.vertices.size()) return false;
    object.faces.push_back(std::move(face));
  }
  return in.ok();
}

// ---- Partition tree ----------------------------------------------------------------------------
// Nothing draws from the tree, so it is checked and passed over. Its nodes follow each other in
// pre-order, each announcing through its two flags how many more follow, so a count of nodes still
// due replaces recursion however deep the tree is.
//   node    -> { polygon } 0 front back [node] [node]
//   polygon -> vertex { vertex } 0 plane face      (vertex numbers count from 1)

bool SkipTreePolygon(ByteReader& in, uint16_t firstVertex, size_t treeVertices, size_t faces) {
  for (uint16_t vertex = firstVertex; vertex != 0 && in.ok(); vertex = in.U16())
    if (vertex > treeVertices) return false;
  in.Skip(4 * 4);
  return in.U16() < faces && in.ok();
}

bool SkipTree(ByteReader& in, size_t treeVertices, size_t faces) {
  for (size_t due = 1; due > 0 && in.ok(); due--) {
    for (uint16_t vertex = in.U16(); vertex != 0 && in.ok(); vertex = in.U16())
      if (!SkipTreePolygon(in, vertex, treeVertices, faces)) return false;
    uint16_t front = in.U16(), back = in.U16();
    due += (front != 0) + (back != 0);
  }
  return in.ok();
}

bool ReadObject(ByteReader& in, size_t textureCount, SceneObject& object) {
  object.name = in.Name();
  in.Skip(16 * 4);
  object.id = in.U16();
  object.parent = in.U16();
  if (!ReadPositionTrack(in, in.U16(), object.position) || !ReadRotationTrack(in, object)) return false;
  uint16_t vertices = in.U16();
  for (uint16_t i = 0; i < vertices && in.ok(); i++) {
    object.vertices.push_back(in.Point());
    in.Skip(2 * 4);
  }
  if (!ReadFaces(in, textureCount, object)) return false;
  uint16_t treeVertices = in.U16();
  in.Skip(size_t(treeVertices) * 5 * 4);
  return SkipTree(in, treeVertices, object.faces.size());
}

// ---- Hierarchy ---------------------------------------------------------------------------------
// The first child of X is the first object not yet placed whose parent is X's id; its next sibling
// the first not yet placed whose parent is X's parent. Building follows that recursion (child,
// then sibling) with a stack of its own. Objects wait in lists by parent id, in file order, so
// finding the first unplaced one is a step along its list.

class Waiting {
 public:
  explicit Waiting(const std::vector<SceneObject>& objects) : placed_(objects.size(), false) {
    for (size_t i = 0; i < objects.size(); i++) byParent_[objects[i].parent].push_back(int32_t(i));
  }
  // Places and returns the first unplaced object whose parent is parent, or -1.
  int32_t Take(uint16_t parent) {
    auto found = byParent_.find(parent);
    if (found == byParent_.end()) return -1;
    std::vector<int32_t>& list = found->second;
    size_t& next = cursor_[parent];
    while (next < list.size() && placed_[size_t(list[next])]) next++;
    if (next == list.size()) return -1;
    placed_[size_t(list[next])] = true;
    return list[next];
  }

 private:
  std::unordered_map<uint16_t, std::vector<int32_t>> byParent_;
  std::unordered_map<uint16_t, size_t> cursor_;
  std::vector<bool> placed_;
};

void BuildHierarchy(SceneData& scene) {
  scene.nodes.assign(scene.objects.size(), SceneNode{});
  Waiting waiting(scene.objects);
  scene.root = waiting.Take(scn_TopLevel);
  if (scene.root < 0) return;
  struct Step {
    int32_t node;
    int stage;  // 0: find the child next, 1: the sibling, 2: done
  };
  std::vector<Step> stack{{scene.root, 0}};
  while (!stack.empty()) {
    Step& step = stack.back();
    const SceneObject& object = scene.objects[size_t(step.node)];
    SceneNode& node = scene.nodes[size_t(step.node)];
    int stage = step.stage++;
    int32_t found = stage == 0 ? waiting.Take(object.id) : stage == 1 ? waiting.Take(object.parent) : -1;
    if (stage == 0) node.child = found;
    if (stage == 1) node.sibling = found;
    if (stage >= 2)
      stack.pop_back();
    else if (found >= 0)
      stack.push_back({found, 0});
  }
}

// ---- Lightmaps and slots -----------------------------------------------------------------------

// Light flags and lightmaps of every face. A face without a picture has no lightmap and no entry
// in the corner file.
bool LoadLightmaps(SceneData& scene, int32_t slot) {
  dat_File log = dat_Open(scn_CornerFileName(slot));
  std::unique_ptr<ByteReader> corners = log ? std::make_unique<ByteReader>(log.get()) : nullptr;
  for (size_t i = 0; i < scene.objects.size(); i++) {
    std::vector<SceneFace>& faces = scene.objects[i].faces;
    for (size_t j = 0; j < faces.size(); j++) {
      SceneFace& face = faces[j];
      face.light = scene.textures[face.texture] == scn_LightTexture;
      face.lightmap.reset(bmp_Load(scn_LightmapName(slot, i, j)));
      if (!face.lightmap) continue;
      if (!corners) return false;
      for (LightmapCorner& c : face.mapCorners) {
        c.x = corners->F32(), c.y = corners->F32(), c.z = corners->F32();
        c.u = corners->F32(), c.v = corners->F32();
      }
      if (!corners->ok()) return false;
    }
  }
  return true;
}

static_assert(sizeof(LightmapCorner) * 3 == kLightmapFloats * sizeof(float));

}  // namespace

std::unique_ptr<SceneData> bsp_Read(std::string_view name) {
  dat_File file = dat_Open(name);
  if (!file) return nullptr;
  ByteReader in(file.get());
  auto scene = std::make_unique<SceneData>();
  in.Skip(4 + 2 * 2);  // signature "BSP\n" and the reserved words
  uint16_t textures = in.U16();
  for (uint16_t i = 0; i < textures && in.ok(); i++) scene->textures.push_back(in.Name());
  uint16_t cameras = in.U16();
  for (uint16_t i = 0; i < cameras; i++) {
    scene->cameras.emplace_back();
    if (!ReadCamera(in, scene->cameras.back())) return nullptr;
  }
  uint16_t objects = in.U16();
  if (!in.ok() || cameras == 0) return nullptr;
  for (uint16_t i = 0; i < objects; i++) {
    scene->objects.emplace_back();
    if (!ReadObject(in, scene->textures.size(), scene->objects.back())) return nullptr;
  }
  BuildHierarchy(*scene);
  return scene;
}

bool scn_Load(int32_t slot, std::string_view name) {
  if (slot < 0 || slot >= scn_SlotCount) return false;
  slots[size_t(slot)].reset();
  std::unique_ptr<SceneData> scene = bsp_Read(name);
  if (!scene || !LoadLightmaps(*scene, slot)) return false;
  slots[size_t(slot)] = std::move(scene);
  return true;
}

SceneData* scn_Slot(int32_t slot) {
  if (slot < 0 || slot >= scn_SlotCount) return nullptr;
  return slots[size_t(slot)].get();
}

std::string scn_LightmapName(int32_t slot, size_t object, size_t face) {
  char name[64];
  std::snprintf(name, sizeof name, "map.%d/o%02zuf%03zu.png", slot, object, face);
  return name;
}

std::string scn_CornerFileName(int32_t slot) { return "map." + std::to_string(slot) + "/lmap.log"; }
