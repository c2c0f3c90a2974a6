// Sections: the occluders and their bounding-volume hierarchy; lighting a point; baking.
#include "app/scene_bake.h"

#include <algorithm>
#include <cmath>

#include "render3d/scene_file.h"

namespace {

Vec3d Add(const Vec3d& a, const Vec3d& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3d Minus(const Vec3d& a, const Vec3d& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3d Scaled(const Vec3d& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }

// ---- Occluders ---------------------------------------------------------------------------------

struct Triangle {
  Vec3d a, ab, ac;  // a corner and the two edges from it
};

struct Bounds {
  Vec3d low{HUGE_VAL, HUGE_VAL, HUGE_VAL}, high{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  void Include(const Vec3d& p) {
    for (size_t k = 0; k < 3; k++) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
  }
  void Include(const Triangle& t) { Include(t.a), Include(Add(t.a, t.ab)), Include(Add(t.a, t.ac)); }
};

// Whether the segment from + t dir, 0 < t < 1, passes through the triangle (Moller-Trumbore).
bool Crosses(const Triangle& t, const Vec3d& from, const Vec3d& dir) {
  constexpr double kEnds = 1e-9;
  Vec3d p = model_Cross(dir, t.ac);
  double det = model_Dot(t.ab, p);
  if (std::fabs(det) < 1e-15) return false;
  double inverse = 1 / det;
  Vec3d s = Minus(from, t.a);
  double u = model_Dot(s, p) * inverse;
  if (u < 0 || u > 1) return false;
  Vec3d q = model_Cross(s, t.ab);
  double v = model_Dot(dir, q) * inverse;
  if (v < 0 || u + v > 1) return false;
  double along = model_Dot(t.ac, q) * inverse;
  return along > kEnds && along < 1 - kEnds;
}

// Whether the segment from + t dir, 0 <= t <= 1, meets the box (the slab method).
bool Meets(const Bounds& b, const Vec3d& from, const Vec3d& dir) {
  double enter = 0, leave = 1;
  for (size_t k = 0; k < 3; k++) {
    if (dir[k] == 0) {
      if (from[k] < b.low[k] || from[k] > b.high[k]) return false;
      continue;
    }
    double t0 = (b.low[k] - from[k]) / dir[k], t1 = (b.high[k] - from[k]) / dir[k];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0), leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  return true;
}

// A binary tree of boxes over the triangles, split at the median along the widest axis of their
// centres, so its depth is about log2 of their number.
class Occluders {
 public:
  explicit Occluders(std::vector<Triangle> triangles) : triangles_(std::move(triangles)) {
    if (!triangles_.empty()) Build(0, triangles_.size());
  }

  bool Blocked(const Vec3d& from, const Vec3d& to) const {
    if (nodes_.empty()) return false;
    Vec3d dir = Minus(to, from);
    std::vector<size_t> due{0};
    while (!due.empty()) {
      const Node& node = nodes_[due.back()];
      due.pop_back();
      if (!Meets(node.bounds, from, dir)) continue;
      if (node.count > 0) {
        for (size_t i = node.first; i < node.first + node.count; i++)
          if (Crosses(triangles_[i], from, dir)) return true;
      } else {
        due.push_back(node.left), due.push_back(node.right);
      }
    }
    return false;
  }

 private:
  static constexpr size_t kLeafSize = 4;
  struct Node {
    Bounds bounds;
    size_t first = 0, count = 0;  // a leaf's triangles; count 0 for an inner node
    size_t left = 0, right = 0;
  };

  static Vec3d Centre(const Triangle& t) { return Add(t.a, Scaled(Add(t.ab, t.ac), 1.0 / 3)); }

  size_t Build(size_t first, size_t count) {
    size_t index = nodes_.size();
    nodes_.emplace_back();
    Bounds bounds, centres;
    for (size_t i = first; i < first + count; i++) bounds.Include(triangles_[i]), centres.Include(Centre(triangles_[i]));
    nodes_[index].bounds = bounds;
    if (count <= kLeafSize) {
      nodes_[index].first = first, nodes_[index].count = count;
      return index;
    }
    size_t axis = 0;
    for (size_t k = 1; k < 3; k++)
      if (centres.high[k] - centres.low[k] > centres.high[axis] - centres.low[axis]) axis = k;
    auto begin = triangles_.begin() + long(first);
    std::nth_element(begin, begin + long(count / 2), begin + long(count),
                     [axis](const Triangle& a, const Triangle& b) { return Centre(a)[axis] < Centre(b)[axis]; });
    size_t left = Build(first, count / 2);
    size_t right = Build(first + count / 2, count - count / 2);
    nodes_[index].left = left, nodes_[index].right = right;
    return index;
  }

  std::vector<Triangle> triangles_;
  std::vector<Node> nodes_;
};

std::vector<Triangle> ShadowCasters(const SceneModel& model) {
  std::vector<Triangle> triangles;
  for (const ModelObject& object : model.objects)
    for (const ModelFace& face : object.faces) {
      if (model.textures[face.texture] == scn_LightTexture) continue;
      Vec3d a = object.world.Point(object.vertices[face.corners[0]]);
      Vec3d b = object.world.Point(object.vertices[face.corners[1]]);
      Vec3d c = object.world.Point(object.vertices[face.corners[2]]);
      triangles.push_back({a, Minus(b, a), Minus(c, a)});
    }
  return triangles;
}

// ---- Lighting ----------------------------------------------------------------------------------

// The level at point p of a surface with the unit normal n; lift is how far above the surface the
// shadow rays start.
double LevelAt(const SceneDescription& d, const Occluders& occluders, const Vec3d& p, const Vec3d& n, double lift) {
  double level = d.ambient;
  Vec3d start = Add(p, Scaled(n, lift));
  for (const DescLight& light : d.lights) {
    Vec3d toLight = Minus(light.position, p);
    double distance = std::sqrt(model_Dot(toLight, toLight));
    if (!(distance > 0)) continue;
    double cosine = model_Dot(n, toLight) / distance;
    if (cosine <= 0) continue;
    double falloff = 1 / (1 + (distance / light.radius) * (distance / light.radius));
    if (occluders.Blocked(start, light.position)) continue;
    level += light.level * cosine * falloff;
  }
  return level;
}

void BakePatch(const SceneDescription& d, const Occluders& occluders, const ModelObject& object, ModelPatch& patch) {
  Vec3d corner = object.world.Point(patch.corner);
  Vec3d u = object.world.Direction(patch.u), v = object.world.Direction(patch.v);
  Vec3d n = model_Cross(u, v);
  n = Scaled(n, 1 / std::sqrt(model_Dot(n, n)));
  double lift = d.texel * 0.01;
  patch.levels.assign(size_t(patch.width) * size_t(patch.height), 0);
  // Texel i covers lightmap columns i .. i + 1: its centre lies at (i - 0.5) / columns of the edge;
  // margin texels take the nearest texel centre inside.
  auto along = [](int i, int count) { return std::clamp((i - 0.5) / count, 0.5 / count, 1 - 0.5 / count); };
  for (int row = 0; row < patch.height; row++) {
    uint8_t* line = patch.levels.data() + size_t(row) * size_t(patch.width);
    double b = along(row, patch.rows);
    for (int column = 0; column < patch.columns + 2; column++) {
      Vec3d p = Add(corner, Add(Scaled(u, along(column, patch.columns)), Scaled(v, b)));
      double level = LevelAt(d, occluders, p, n, lift);
      line[column] = uint8_t(std::clamp(std::lround(level), 0L, 255L));
    }
    // Columns the mapping never reaches repeat the last one.
    std::fill(line + patch.columns + 2, line + patch.width, line[patch.columns + 1]);
  }
}

}  // namespace

void bake_Lightmaps(const SceneDescription& description, SceneModel& model) {
  Occluders occluders(ShadowCasters(model));
  for (ModelPatch& patch : model.patches)
    if (patch.lit) BakePatch(description, occluders, model.objects[patch.object], patch);
}
