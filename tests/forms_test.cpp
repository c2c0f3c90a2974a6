// The show's form sources as the content commands read them: the title's shards land exactly on the
// font pixels the logo is drawn from, the curtains close the stage and then clear it, the tent's
// faces all look outwards (the side the renderer draws), and the camera rides down the shaft
// without touching any of its faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/mesh_model.h"
#include "app/mesh_obj.h"
#include "app/scene_description.h"
#include "app/scene_model.h"
#include "app/vecanim.h"
#include "platform/font.h"
#include "plugins/image/animation.h"
#include "tools/forms/forms.h"

namespace {

// An animation file as the Blender reads it (ani_Read): per point its position at every keyframe,
// per polygon its corners.
struct Shapes {
  int keyframes = 0;
  std::vector<std::vector<std::pair<int, int>>> points;  // [point - 1][keyframe - 1]
  std::vector<std::vector<int>> polygons;                // point numbers from 1
};

Shapes Build(const std::string& description) {
  va_Result result = va_Build(description);
  EXPECT_EQ(result.error, "") << "line " << result.line;
  if (!result.error.empty()) return {};
  Animation read;
  std::FILE* file = fmemopen(result.bytes.data(), result.bytes.size(), "rb");
  std::optional<std::string> broken = ani_Read(file, 1, 1, read);
  std::fclose(file);
  EXPECT_FALSE(broken) << "the animation " << *broken;
  if (broken) return {};
  Shapes shapes;
  shapes.keyframes = read.frames - 1;
  for (size_t p = 1; p < size_t(read.points); p++) {
    std::vector<std::pair<int, int>>& track = shapes.points.emplace_back();
    for (size_t k = 1; k < size_t(read.frames); k++)
      track.emplace_back(read.x[k * size_t(read.points) + p], read.y[k * size_t(read.points) + p]);
  }
  for (size_t i = 0, first = 0; i < read.polygonEnds.size(); first = read.polygonEnds[i++])
    shapes.polygons.emplace_back(read.corners.begin() + long(first), read.corners.begin() + long(read.polygonEnds[i]));
  return shapes;
}

// The top left corners of the logo's font pixels: "TARNU", 10 pixels a font pixel, centred across
// 320 pixels, its top at row 92, as the picture generator draws logo.png.
std::set<std::pair<int, int>> LogoPixels() {
  std::set<std::pair<int, int>> pixels;
  const std::string title = "TARNU";
  int left = (320 - int(font_TextWidth(title, 10))) / 2;
  for (size_t i = 0; i < title.size(); i++)
    for (int row = 0; row < font_kHeight; row++)
      for (int col = 0; col < font_kWidth; col++)
        if ((*font_Glyph(title[i]))[size_t(row)] >> (font_kWidth - 1 - col) & 1)
          pixels.insert({left + (int(i) * font_kAdvance + col) * 10, 92 + row * 10});
  return pixels;
}

TEST(FormsTitle, ShardsLandOnTheLogosFontPixels) {
  Shapes title = Build(forms_Title());
  ASSERT_GT(title.keyframes, 1);
  std::set<std::pair<int, int>> landed;
  size_t moved = 0;
  for (const std::vector<int>& polygon : title.polygons) {
    ASSERT_EQ(polygon.size(), 4u);
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -x0, y1 = -y0;
    for (int corner : polygon) {
      auto [x, y] = title.points[size_t(corner - 1)].back();
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    EXPECT_EQ(x1 - x0, 10);
    EXPECT_EQ(y1 - y0, 10);
    for (int corner : polygon) {
      auto [x, y] = title.points[size_t(corner - 1)].back();
      EXPECT_TRUE((x == x0 || x == x1) && (y == y0 || y == y1)) << "a corner off the square's corners";
    }
    landed.insert({x0, y0});
    const auto& track = title.points[size_t(polygon[0] - 1)];
    moved += track.front() != track.back();
  }
  EXPECT_EQ(landed, LogoPixels());
  EXPECT_EQ(landed.size(), title.polygons.size()) << "two shards land on one pixel";
  EXPECT_EQ(moved, title.polygons.size()) << "a shard starts where it lands";
}

// The x range a drape covers on row y at keyframe k (the polygon's crossings of the row).
std::pair<double, double> Span(const Shapes& a, const std::vector<int>& polygon, size_t k, double y) {
  double lo = 1e9, hi = -1e9;
  for (size_t i = 0; i < polygon.size(); i++) {
    auto [xa, ya] = a.points[size_t(polygon[i] - 1)][k];
    auto [xb, yb] = a.points[size_t(polygon[(i + 1) % polygon.size()] - 1)][k];
    if ((ya <= y) == (yb <= y)) continue;
    double x = xa + (xb - xa) * (y - ya) / double(yb - ya);
    lo = std::min(lo, x), hi = std::max(hi, x);
  }
  return {lo, hi};
}

TEST(FormsCurtains, CloseTheStageThenClearIt) {
  Shapes curtains = Build(forms_Curtains());
  std::vector<std::vector<int>> drapes;
  for (const auto& polygon : curtains.polygons)
    if (polygon.size() > 2) drapes.push_back(polygon);
  ASSERT_EQ(drapes.size(), 2u);
  const size_t first = 0, last = size_t(curtains.keyframes - 1);
  for (double y : {40.5, 120.5, 180.5}) {
    auto [leftFrom, leftTo] = Span(curtains, drapes[0], first, y);
    auto [rightFrom, rightTo] = Span(curtains, drapes[1], first, y);
    EXPECT_LE(leftFrom, 0) << y;
    EXPECT_GE(leftTo + 1, rightFrom) << "a gap between the closed drapes on row " << y;
    EXPECT_GE(rightTo, 319) << y;
    // Gathered, each drape keeps to its side of the stage: the puppets dance between 40 and 280.
    EXPECT_LT(Span(curtains, drapes[0], last, y).second, 48) << y;
    EXPECT_GT(Span(curtains, drapes[1], last, y).first, 272) << y;
  }
}

TEST(FormsTent, EveryFaceLooksOutwards) {
  ObjFile file;
  MeshModel model;
  std::string error;
  ASSERT_TRUE(obj_Read(forms_Tent(), "tent.obj", file, error)) << error;
  ASSERT_TRUE(obj_ToModel({file}, model, error)) << error;
  ASSERT_EQ(msh_Check(model), "");
  ASSERT_FALSE(model.faces.empty());
  const std::vector<MeshVector>& p = model.frames[0];
  for (const auto& face : model.faces) {
    MeshVector a = p[size_t(face[0])], b = p[size_t(face[1])], c = p[size_t(face[2])];
    double e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // Away from the tent's axis (the y axis) and, on the roof, upwards.
    double out[3] = {(a.x + b.x + c.x) / 3, 0, (a.z + b.z + c.z) / 3};
    EXPECT_GT(n[0] * out[0] + n[2] * out[2], 0) << "face " << &face - model.faces.data();
    EXPECT_GE(n[1], -1e-3);
  }
}

double Distance(const Vec3d& p, const Vec3d& corner, const Vec3d& u, const Vec3d& v) {
  auto dot = [](const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  Vec3d d{p[0] - corner[0], p[1] - corner[1], p[2] - corner[2]};
  double s = std::clamp(dot(d, u) / dot(u, u), 0.0, 1.0), t = std::clamp(dot(d, v) / dot(v, v), 0.0, 1.0);
  Vec3d q{corner[0] + s * u[0] + t * v[0], corner[1] + s * u[1] + t * v[1], corner[2] + s * u[2] + t * v[2]};
  Vec3d e{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
  return std::sqrt(dot(e, e));
}

// Every parallelogram of the set is a rectangle, so the clamped projection above is the nearest
// point; the camera must keep clear of all of them at every key.
TEST(FormsShaft, TheCameraRidesClearOfEveryFace) {
  SceneDescription scene;
  std::string error;
  ASSERT_TRUE(desc_Parse(forms_Shaft(), "shaft.scene", scene, error)) << error;
  SceneModel model = model_Build(scene);
  ASSERT_GE(scene.eye.size(), 2u);
  ASSERT_EQ(scene.eye.size(), scene.target.size());
  for (const DescKey& eye : scene.eye) {
    double nearest = 1e9;
    for (const ModelPatch& patch : model.patches) {
      const Placement& world = model.objects[patch.object].world;
      nearest = std::min(nearest, Distance(eye.point, world.Point(patch.corner), world.Direction(patch.u),
                                           world.Direction(patch.v)));
    }
    EXPECT_GT(nearest, 0.15) << "eye at key frame " << eye.frame;
  }
  for (size_t k = 1; k < scene.eye.size(); k++) EXPECT_LT(scene.eye[k].point[1], scene.eye[k - 1].point[1]);
}

}  // namespace
