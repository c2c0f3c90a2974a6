// Scene descriptions: the text `tarnu scene` builds a lightmapped set from. One statement per
// line, words separated by spaces or tabs, '#' starts a comment; shapes belong to the object
// declared last and are given in its own frame, lights and camera keys in world coordinates:
//   scene NAME SLOT | texel SIZE | ambient LEVEL
//   object NAME [parent NAME] [at X Y Z] [turn DEGREES AX AY AZ]
//   box|room X0 Y0 Z0 X1 Y1 Z1 [TEXTURE] | slab X Y Z UX UY UZ VX VY VZ [TEXTURE]
//   light X Y Z LEVEL [RADIUS] | eye FRAME X Y Z | target FRAME X Y Z
// desc_Parse checks every statement and reports the first error with its line.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "render3d/scene_file.h"

using Vec3d = std::array<double, 3>;

// A parallelogram face: corner, edges u and v; its front side is the one u x v points to.
struct DescPatch {
  Vec3d corner{}, u{}, v{};
  std::string texture;
};

struct DescObject {
  std::string name;
  int parent = -1;  // index of an earlier object, -1 at the top level
  Vec3d position{};
  double turnDegrees = 0;
  Vec3d axis{0, 0, 1};  // unit length
  std::vector<DescPatch> patches;
};

struct DescLight {
  Vec3d position{};
  double level = 0;
  double radius = 10;  // distance at which the light is half as strong
};

struct DescKey {
  double frame = 0;
  Vec3d point{};
};

struct SceneDescription {
  std::string file = "scene.bsp";
  int slot = 0;
  double texel = 0.25;  // world units per lightmap texel
  double ambient = 16;
  std::vector<DescObject> objects;
  std::vector<DescLight> lights;
  std::vector<DescKey> eye, target;
};

inline constexpr size_t desc_MaxName = scn_NameBytes;          // object and texture names
inline constexpr size_t desc_MaxFileName = dat_NameBytes - 1;  // archive names
inline constexpr size_t desc_MaxObjects = 999;
inline constexpr size_t desc_MaxFacesPerObject = 9999;

// Parses text (the file's contents; source names it in messages). On failure returns false and
// sets error to "SOURCE:LINE: what".
bool desc_Parse(const std::string& text, const std::string& source, SceneDescription& scene, std::string& error);
