// Sections: the view (window planes, camera); the polygon pipeline (clipping, projection,
// gradients); the hierarchy walk; the passes.
#include "render3d/scene_render.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "platform/bitmap.h"

namespace {

constexpr int kPlanes = 4;  // left, right, top, bottom, the order of clipping

Vec3 Minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const Vec3& v) { return float(std::sqrt(double(Dot(v, v)))); }
Vec3 Divided(const Vec3& v, float k) { return {v.x / k, v.y / k, v.z / k}; }

// ---- The view ----------------------------------------------------------------------------------

// A point p is inside when normal . p + d >= 0.
struct WindowPlane {
  Vec3 normal;
  float d = 0;
};
using WindowPlanes = std::array<WindowPlane, kPlanes>;

// Everything a frame's polygons share.
struct FrameSetup {
  WindowPlanes planes;          // camera space; they pass through the eye
  float xf = 0, yf = 0;         // focal lengths: trunc(xfov) and trunc(-yfov)
  float halfWidth = 0, halfHeight = 0;  // the target's centre (integer halves)
};

// Projected, the planes bound the picture to the xwin x ywin window centred on the target, shrunk
// by 1.1 pixels on the left and top and 0.1 on the right and bottom.
WindowPlanes CameraPlanes(const SceneView& view) {
  float w = view.xwin, h = view.ywin, f = view.xfov, g = -view.yfov;
  auto a = float((w - 1.1 - w / 2) / f);
  auto b = float(-(0.1 - w / 2) / f);
  auto c = float(-((h - 1.1 - h / 2) / g));
  auto e = float((0.1 - h / 2) / g);
  auto plane = [](Vec3 n) { return WindowPlane{Divided(n, Length(n)), 0}; };
  return {plane({-1, 0, a}), plane({1, 0, b}), plane({0, 1, c}), plane({0, -1, e})};
}

// The camera matrix has the rows right, down, forward and the eye. An eye on its target looks
// along +z; looking straight up or down, the camera is turned as it would be when tilted there
// from looking along +z (right is -x, down is +z upwards and -z downwards), so nothing divides by
// zero. False when the matrix has no inverse.
bool PlaceCamera(SceneCamera& camera, float frame) {
  Vec3 eye = trk_Evaluate(camera.eye, frame);
  Vec3 d = Minus(trk_Evaluate(camera.target, frame), eye);
  float length = Length(d);
  d = length > 0 ? Divided(d, length) : Vec3{0, 0, 1};
  float flat = d.x * d.x + d.z * d.z;
  Vec3 right{-1, 0, 0}, down{0, 0, d.y < 0 ? -1.0f : 1.0f};
  if (flat > 0) {
    Vec3 across{d.x * d.y, -flat, d.y * d.z};
    float acrossLength = Length(across);
    if (acrossLength > 0) {
      right = Divided({-d.z, 0, d.x}, float(std::sqrt(double(flat))));
      down = Divided(across, acrossLength);
    }
  }
  Mat4& m = camera.matrix;
  m.m[0] = {right.x, right.y, right.z, 0};
  m.m[1] = {down.x, down.y, down.z, 0};
  m.m[2] = {d.x, d.y, d.z, 0};
  m.m[3] = {eye.x, eye.y, eye.z, 1};
  return mat_Invert(camera.matrix, camera.inverse);
}

// ---- The polygon pipeline ----------------------------------------------------------------------

struct ClipVertex {
  float x = 0, y = 0, z = 0, u = 0, v = 0;
  std::array<float, kPlanes> distance{};
};

struct ClipPolygon {
  std::array<ClipVertex, spn_MaxVertices> vertices;
  int32_t count = 0;
  bool Add(const ClipVertex& vertex) {
    if (count == spn_MaxVertices) return false;
    vertices[size_t(count++)] = vertex;
    return true;
  }
};

// The transforms of the object being drawn.
struct ObjectView {
  WindowPlanes planes;  // object space
  Mat4 screen;          // object space to camera space, columns 0 and 1 scaled by xf and yf
};

void Measure(ClipVertex& c, const WindowPlanes& planes) {
  for (int k = 0; k < kPlanes; k++) {
    const WindowPlane& plane = planes[size_t(k)];
    c.distance[size_t(k)] = plane.normal.x * c.x + plane.normal.y * c.y + plane.normal.z * c.z + plane.d;
  }
}

ClipVertex Crossing(const ClipVertex& s, const ClipVertex& n, float ds, float dn, const WindowPlanes& planes) {
  auto at = [ds, dn](float a, float b) { return a + (b - a) * ds / (ds - dn); };
  ClipVertex c;
  c.x = at(s.x, n.x), c.y = at(s.y, n.y), c.z = at(s.z, n.z), c.u = at(s.u, n.u), c.v = at(s.v, n.v);
  Measure(c, planes);
  return c;
}

// The part of `in` inside plane k. False when the outline outgrows the scratch polygon (it cannot
// for a convex outline; rounding could make one that is not).
bool ClipAgainst(const ClipPolygon& in, int k, const WindowPlanes& planes, ClipPolygon& out) {
  out.count = 0;
  for (int32_t i = 0; i < in.count; i++) {
    const ClipVertex& s = in.vertices[size_t(i)];
    const ClipVertex& n = in.vertices[size_t((i + 1) % in.count)];
    float ds = s.distance[size_t(k)], dn = n.distance[size_t(k)];
    if (ds >= 0) {
      if (!out.Add(s)) return false;
      if (dn < 0 && !out.Add(Crossing(s, n, ds, dn, planes))) return false;
    } else if (ds < 0 && dn >= 0) {
      if (!out.Add(Crossing(s, n, ds, dn, planes))) return false;
    }
  }
  return true;
}

// Clips against the planes some corner lies outside of; null when nothing, or less than a
// triangle, is left.
const ClipPolygon* Clip(ClipPolygon& a, ClipPolygon& b, const WindowPlanes& planes) {
  unsigned all = 0xF, any = 0;
  for (int32_t i = 0; i < a.count; i++) {
    unsigned code = 0;
    for (int k = 0; k < kPlanes; k++) code |= unsigned(a.vertices[size_t(i)].distance[size_t(k)] < 0) << k;
    all &= code, any |= code;
  }
  if (all != 0) return nullptr;
  ClipPolygon* from = &a;
  ClipPolygon* to = &b;
  for (int k = 0; k < kPlanes; k++) {
    if (!(any & (1u << k))) continue;
    if (!ClipAgainst(*from, k, planes, *to)) return nullptr;
    std::swap(from, to);
  }
  return from->count >= 3 ? from : nullptr;
}

// f over the screen from its values at the first three corners; false for a triangle of no area.
struct Corners {
  float ax, ay, bx, by, delta;  // corner 1 and 2 relative to corner 0, and the doubled area
};

ScreenGradient GradientOf(const Corners& c, float f0, float f1, float f2) {
  float fx = ((f1 - f0) * c.by - (f2 - f0) * c.ay) / c.delta;
  float fy = ((f2 - f0) * c.ax - (f1 - f0) * c.bx) / c.delta;
  return {f0, fx, fy};
}

// Projects the clipped outline into polygon and sets its gradients. False, dropping the polygon,
// for a corner at or behind the eye (only the eye itself is left after clipping against planes
// through it), one projected beyond the reach of 16.16 positions, or a triangle of no area.
bool Project(const ClipPolygon& clipped, const ObjectView& view, const FrameSetup& frame, bool mapped,
             ScreenPolygon& polygon) {
  const auto& s = view.screen.m;
  std::array<float, 3> q{}, uq{}, vq{};
  polygon.count = clipped.count;
  for (int32_t i = 0; i < clipped.count; i++) {
    const ClipVertex& c = clipped.vertices[size_t(i)];
    float x = c.x * s[0][0] + c.y * s[1][0] + c.z * s[2][0] + s[3][0];
    float y = c.x * s[0][1] + c.y * s[1][1] + c.z * s[2][1] + s[3][1];
    float z = c.x * s[0][2] + c.y * s[1][2] + c.z * s[2][2] + s[3][2];
    if (!(z > 0)) return false;
    float sx = frame.halfWidth - x / z, sy = frame.halfHeight - y / z;
    if (!(std::fabs(sx) <= 32767 && std::fabs(sy) <= 32767)) return false;
    polygon.sx[size_t(i)] = sx, polygon.sy[size_t(i)] = sy;
    if (i < 3) {
      q[size_t(i)] = -1 / z;
      uq[size_t(i)] = c.u * q[size_t(i)], vq[size_t(i)] = c.v * q[size_t(i)];
    }
  }
  float x0 = polygon.sx[0], y0 = polygon.sy[0];
  Corners corners{polygon.sx[1] - x0, polygon.sy[1] - y0, polygon.sx[2] - x0, polygon.sy[2] - y0, 0};
  corners.delta = corners.ax * corners.by - corners.bx * corners.ay;
  if (corners.delta == 0 || std::isnan(corners.delta)) return false;
  polygon.x0 = x0, polygon.y0 = y0;
  polygon.q = GradientOf(corners, q[0], q[1], q[2]);
  if (mapped) {
    polygon.u = GradientOf(corners, uq[0], uq[1], uq[2]);
    polygon.v = GradientOf(corners, vq[0], vq[1], vq[2]);
  }
  return true;
}

// A face as a polygon: its lightmap corners when it has a lightmap, else its vertices in a flat
// colour.
void AddFace(const SceneObject& object, const SceneFace& face, const ObjectView& view, const FrameSetup& frame,
             std::vector<ScreenPolygon>& polygons) {
  ClipPolygon a, b;
  a.count = 3;
  for (size_t i = 0; i < 3; i++) {
    ClipVertex& c = a.vertices[i];
    if (face.lightmap) {
      const LightmapCorner& corner = face.mapCorners[i];
      c.x = corner.x, c.y = corner.y, c.z = corner.z, c.u = corner.u, c.v = corner.v;
    } else {
      const Vec3& vertex = object.vertices[face.corners[i]];
      c.x = vertex.x, c.y = vertex.y, c.z = vertex.z;
    }
    Measure(c, view.planes);
  }
  const ClipPolygon* clipped = Clip(a, b, view.planes);
  if (!clipped) return;
  ScreenPolygon polygon;
  bool mapped = face.lightmap && spn_DrawableWidth(face.lightmap->width);
  if (!Project(*clipped, view, frame, mapped, polygon)) return;
  if (face.lightmap) {
    polygon.fill = mapped ? ScreenFill::kLightmap : ScreenFill::kDepthOnly;
    polygon.lightmap = face.lightmap.get();
  } else {
    polygon.fill = ScreenFill::kFlat;
    polygon.colour = face.light ? 255 : 0;
  }
  polygons.push_back(polygon);
}

// ---- The hierarchy walk ------------------------------------------------------------------------

// Object space to camera space: base x (transposed rotation, position) x parent, with the
// object's tracks at frame 0.
Mat4 ObjectToCamera(const SceneObject& object, const Mat4& parent) {
  Vec3 p = trk_Evaluate(object.position, 0);
  Mat3 r = trk_Evaluate(object.rotation, 0);
  Mat4 local;
  for (int row = 0; row < 3; row++)
    local.m[size_t(row)] = {r[0][size_t(row)], r[1][size_t(row)], r[2][size_t(row)], 0};
  local.m[3] = {p.x, p.y, p.z, 1};
  return mat_Multiply(mat_Multiply(object.base, local), parent);
}

void DrawObject(const SceneObject& object, const Mat4& toCamera, const FrameSetup& frame,
                std::vector<ScreenPolygon>& polygons) {
  Mat4 toObject;
  if (!mat_Invert(toCamera, toObject)) return;
  const auto& v = toObject.m;
  Vec3 eye{v[3][0], v[3][1], v[3][2]};
  ObjectView view;
  view.screen = toCamera;
  for (auto& row : view.screen.m) row[0] *= frame.xf, row[1] *= frame.yf;
  for (int k = 0; k < kPlanes; k++) {
    const Vec3& n = frame.planes[size_t(k)].normal;
    Vec3 normal{n.x * v[0][0] + n.y * v[1][0] + n.z * v[2][0], n.x * v[0][1] + n.y * v[1][1] + n.z * v[2][1],
                n.x * v[0][2] + n.y * v[1][2] + n.z * v[2][2]};
    view.planes[size_t(k)] = {normal, -Dot(normal, eye)};
  }
  for (const SceneFace& face : object.faces)
    if (Dot(face.plane.normal, eye) + face.plane.d > 0) AddFace(object, face, view, frame, polygons);
}

// Each node draws its next sibling first, then itself, then its first child. A stack of nodes
// still to draw, each with its parent's matrix, keeps that order at any depth.
void DrawHierarchy(const SceneData& scene, const Mat4& cameraInverse, const FrameSetup& frame,
                   std::vector<ScreenPolygon>& polygons) {
  struct Due {
    int32_t node;
    Mat4 parent;
  };
  std::vector<Due> due;
  auto addSiblings = [&](int32_t first, const Mat4& parent) {
    for (int32_t node = first; node >= 0; node = scene.nodes[size_t(node)].sibling) due.push_back({node, parent});
  };
  addSiblings(scene.root, cameraInverse);
  while (!due.empty()) {
    Due next = due.back();
    due.pop_back();
    const SceneObject& object = scene.objects[size_t(next.node)];
    Mat4 toCamera = ObjectToCamera(object, next.parent);
    DrawObject(object, toCamera, frame, polygons);
    addSiblings(scene.nodes[size_t(next.node)].child, toCamera);
  }
}

}  // namespace

void scn_Transform(SceneData& scene, const SceneView& view, int32_t width, int32_t height,
                   std::vector<ScreenPolygon>& polygons) {
  polygons.clear();
  if (view.camera < 0 || size_t(view.camera) >= scene.cameras.size()) return;
  FrameSetup frame;
  frame.planes = CameraPlanes(view);
  frame.xf = float(num_Trunc(view.xfov));
  frame.yf = float(num_Trunc(-view.yfov));
  frame.halfWidth = float(width / 2);
  frame.halfHeight = float(height / 2);
  SceneCamera& camera = scene.cameras[size_t(view.camera)];
  if (!PlaceCamera(camera, view.frame >= 0 ? view.frame : 0)) return;
  DrawHierarchy(scene, camera.inverse, frame, polygons);
}

void scn_Rasterize(SceneRenderer& renderer, const std::vector<ScreenPolygon>& polygons, Bitmap& target) {
  if (target.width <= 0 || target.height <= 0 || !target.pixels) return;
  size_t size = size_t(target.width) * size_t(target.height);
  std::vector<float>& depth = renderer.depth;
  if (target.width != renderer.depthWidth || target.height != renderer.depthHeight) {
    depth.assign(size, 0.0f);
    renderer.depthWidth = target.width, renderer.depthHeight = target.height;
  } else {
    std::fill(depth.begin(), depth.end(), 0.0f);
  }
  DepthTarget depthTarget{target.pixels, depth.data(), target.width, target.height};
  for (const ScreenPolygon& polygon : polygons) spn_Fill(polygon, depthTarget);
}

void scn_Render(SceneRenderer& renderer, int32_t slot, int32_t camera, float frame, float xwin, float ywin,
                float xfov, float yfov, Bitmap& target) {
  SceneData* scene = scn_Slot(slot);
  if (!scene) return;
  scn_Transform(*scene, {camera, frame, xwin, ywin, xfov, yfov}, target.width, target.height, renderer.polygons);
  scn_Rasterize(renderer, renderer.polygons, target);
}
