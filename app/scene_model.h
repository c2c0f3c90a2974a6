// The model of `tarnu scene`: a description turned into what the scene file holds. Every
// parallelogram becomes four vertices and two triangular faces that share one lightmap picture
// covering the whole parallelogram, so the two halves meet without a seam. A picture maps the
// parallelogram onto texels 1 .. columns + 1 across and 1 .. rows + 1 down, with a margin of one
// texel round it; its width is a power of two from 16 to 512 (the widths the engine draws). Faces
// textured "LIGHT" (scn_LightTexture) have no picture: the engine draws them at full intensity.
// Objects keep their description's order; each knows its place in the world for baking.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scene_description.h"

inline constexpr int model_MaxTexels = 510;  // texels across a parallelogram, margins aside

// p -> rotation p + translation, rotation[row][column] for column vectors.
struct Placement {
  std::array<Vec3d, 3> rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Vec3d translation{};
  Vec3d Point(const Vec3d& p) const;
  Vec3d Direction(const Vec3d& d) const;
};

struct ModelFace {
  std::array<uint16_t, 3> corners{};  // object vertices
  uint16_t texture = 0;
  Vec3d normal{};  // unit, towards the front
  double d = 0;    // normal . p + d = 0 on the face
  size_t patch = 0;
  std::array<std::array<double, 2>, 3> texels{};  // lightmap u, v of each corner
};

struct ModelPatch {
  size_t object = 0;
  Vec3d corner{}, u{}, v{};  // object space
  bool lit = false;          // has a lightmap
  int columns = 0, rows = 0;
  int width = 0, height = 0;   // the picture: width a power of two >= columns + 2, height rows + 2
  std::vector<uint8_t> levels;  // width x height after baking, rows top first
};

struct ModelObject {
  std::string name;
  uint16_t id = 0, parent = 0xFFFF;
  Vec3d position{};
  double turnRadians = 0;
  Vec3d axis{0, 0, 1};
  Placement world;
  std::vector<Vec3d> vertices;
  std::vector<ModelFace> faces;
};

struct SceneModel {
  std::string file;
  int slot = 0;
  std::vector<std::string> textures;
  std::vector<ModelObject> objects;
  std::vector<ModelPatch> patches;
  std::vector<DescKey> eye, target;
};

SceneModel model_Build(const SceneDescription& description);

// (a x b)
Vec3d model_Cross(const Vec3d& a, const Vec3d& b);
double model_Dot(const Vec3d& a, const Vec3d& b);
