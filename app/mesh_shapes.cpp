#include "app/mesh_shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
  double x, y, z;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Unit(Vec a) { return (1 / std::sqrt(Dot(a, a))) * a; }

MeshVector Point(Vec a) { return {float(a.x), float(a.y), float(a.z)}; }

// A surface over u, v in 0-1.
using Surface = std::function<Vec(double u, double v)>;

// An nu x nv grid of a surface, one surface per key frame: (nu + 1) x (nv + 1) vertices with
// texture coordinates (u, v), two triangles per cell. The cell's triangles wind like u then v
// (their normal is along du x dv), or the other way when flipped. Triangles with two corners in
// one place in the first frame (at the poles of a sphere) are left out.
void AddGrid(MeshModel& model, int nu, int nv, bool flip, const std::vector<Surface>& frames) {
  const auto base = int32_t(model.texCoords.size());
  model.frames.resize(std::max(model.frames.size(), frames.size()));
  for (int j = 0; j <= nv; j++)
    for (int i = 0; i <= nu; i++) {
      double u = double(i) / nu, v = double(j) / nv;
      model.texCoords.push_back({float(u), float(v)});
      for (size_t f = 0; f < frames.size(); f++) model.frames[f].push_back(Point(frames[f](u, v)));
    }
  const std::vector<MeshVector>& first = model.frames[0];
  auto add = [&](int32_t a, int32_t b, int32_t c) {
    const MeshVector &pa = first[size_t(a)], &pb = first[size_t(b)], &pc = first[size_t(c)];
    if (pa == pb || pb == pc || pa == pc) return;
    model.faces.push_back(flip ? MeshFace{a, c, b} : MeshFace{a, b, c});
  };
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++) {
      int32_t a = base + j * (nu + 1) + i, b = a + 1, d = a + nu + 1, c = d + 1;
      add(a, b, c);
      add(a, c, d);
    }
}

// The six sides of a cube of half size h, each cut n x n, each side's du x dv pointing out.
void AddCubeSides(MeshModel& model, int n, const std::function<Vec(Vec)>& place) {
  struct Side {
    Vec out, s, t;  // s x t = out
  };
  const Side sides[6] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                         {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                         {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  for (const Side& side : sides) {
    Surface square = [side](double u, double v) { return side.out + (2 * u - 1) * side.s + (2 * v - 1) * side.t; };
    AddGrid(model, n, n, false, {[=](double u, double v) { return place(square(u, v)); }});
  }
}

void Cube(MeshModel& model) {
  AddCubeSides(model, 1, [](Vec p) { return 80.0 * p; });
}

void Morph(MeshModel& model) {
  // Frame 0 the cube, frame 1 the same grid pushed onto the sphere.
  MeshModel sphere;
  AddCubeSides(model, 8, [](Vec p) { return 80.0 * p; });
  AddCubeSides(sphere, 8, [](Vec p) { return 110.0 * Unit(p); });
  model.frames.push_back(sphere.frames[0]);
}

void Sphere(MeshModel& model) {
  AddGrid(model, 32, 16, false, {[](double u, double v) {
            double a = 2 * kPi * u, b = kPi * v;
            double ring = (v == 0 || v == 1) ? 0 : std::sin(b);  // the poles exactly on the axis
            return 110.0 * Vec{ring * std::cos(a), std::cos(b), ring * std::sin(a)};
          }});
}

void Torus(MeshModel& model) {
  AddGrid(model, 32, 16, true, {[](double u, double v) {
            double a = 2 * kPi * u, b = 2 * kPi * v, ring = 90 + 35 * std::cos(b);
            return Vec{ring * std::cos(a), 35 * std::sin(b), ring * std::sin(a)};
          }});
}

// The (2, 3) torus knot's core: twice round a ring of radius 70 while three times round a tube of
// radius 30. The tube follows its Frenet frame, which closes on itself since the curve does.
Vec KnotCore(double a) {
  double ring = 70 + 30 * std::cos(3 * a);
  return {ring * std::cos(2 * a), 30 * std::sin(3 * a), ring * std::sin(2 * a)};
}

void Knot(MeshModel& model) {
  AddGrid(model, 125, 8, true, {[](double u, double v) {
            constexpr double h = 1e-4;
            double a = 2 * kPi * u, b = 2 * kPi * v;
            Vec c = KnotCore(a), d1 = KnotCore(a + h) - KnotCore(a - h);
            Vec d2 = KnotCore(a + h) - 2.0 * c + KnotCore(a - h);
            Vec t = Unit(d1), n = Unit(d2 - Dot(d2, t) * t), bi = Cross(t, n);
            return c + 14.0 * (std::cos(b) * n + std::sin(b) * bi);
          }});
}

struct Shape {
  const char* name;
  void (*make)(MeshModel&);
};

constexpr Shape kShapes[] = {{"cube", Cube}, {"sphere", Sphere}, {"torus", Torus}, {"knot", Knot}, {"morph", Morph}};

}  // namespace

const std::vector<std::string>& shape_Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const Shape& s : kShapes) list.push_back(s.name);
    return list;
  }();
  return names;
}

bool shape_Make(std::string_view name, MeshModel& model) {
  model = MeshModel{};
  for (const Shape& s : kShapes)
    if (name == s.name) {
      s.make(model);
      return true;
    }
  return false;
}
