// Mesh rendering. Sections: the highlight map; rotation and projection; the depth order; the
// shading modes and their table; the render.
#include "render3d/mesh_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/numbers.h"
#include "platform/bitmap.h"
#include "render3d/fill.h"

namespace {

constexpr float kEyeDistance = 400;  // the eye sits at depth -400 and looks towards +z
constexpr int32_t kImageSide = 256;  // textures, the highlight map and the bump table

// ---- The highlight map ------------------------------------------------------------------------

constexpr double kHighlightStep = 0.01227189613067115;  // very slightly above pi / 256

std::array<uint8_t, kImageSide * kImageSide> BuildHighlightMap() {
  std::array<float, kImageSide> t;
  for (int32_t i = 0; i < kImageSide; i++) t[size_t(i)] = float(std::pow(std::sin(i * kHighlightStep), 6));
  std::array<uint8_t, kImageSide * kImageSide> map;
  for (int32_t i = 0; i < kImageSide; i++)
    for (int32_t j = 0; j < kImageSide; j++)
      map[size_t(i * kImageSide + j)] = uint8_t(num_Trunc(255 * t[size_t(i)] * t[size_t(j)]));
  return map;
}

// ---- Rotation and projection ------------------------------------------------------------------

struct Rotation {
  float m[3][3];
};

float Sin(float angle) { return float(std::sin(double(angle))); }
float Cos(float angle) { return float(std::cos(double(angle))); }

Rotation RotationOf(float a, float b, float c) {
  float sa = Sin(a), ca = Cos(a), sb = Sin(b), cb = Cos(b), sc = Sin(c), cc = Cos(c);
  return {{{cc * cb + sa * sc * sb, sc * ca, sa * sc * cb - sb * cc},
           {cc * sa * sb - cb * sc, cc * ca, sb * sc + cc * sa * cb},
           {ca * sb, -sa, cb * ca}}};
}

// A pose coordinate is placed by its 32-bit integer part; a vertex with a coordinate that has none
// (not finite, or beyond +-2^31) cannot be placed.
constexpr float kPlaceLimit = 2147483648.f;  // 2^31
constexpr float kUnplaced = std::numeric_limits<float>::quiet_NaN();

bool Placeable(const MeshVector& p) {
  return std::fabs(p.x) < kPlaceLimit && std::fabs(p.y) < kPlaceLimit && std::fabs(p.z) < kPlaceLimit;
}

MeshVector Turn(const Rotation& r, float x, float y, float z) {
  return {r.m[0][0] * x + r.m[0][1] * y + r.m[0][2] * z, r.m[1][0] * x + r.m[1][1] * y + r.m[1][2] * z,
          r.m[2][0] * x + r.m[2][1] * y + r.m[2][2] * z};
}

// The vector's coordinates truncated toward zero to integers, then rotated. A coordinate no 32-bit
// integer holds enters as -2^31.
MeshVector Rotate(const Rotation& r, const MeshVector& v) {
  return Turn(r, float(num_Trunc(v.x)), float(num_Trunc(v.y)), float(num_Trunc(v.z)));
}

// The same for a position that can be placed: its coordinates have 32-bit integer parts.
MeshVector RotatePlaceable(const Rotation& r, const MeshVector& v) {
  return Turn(r, float(int32_t(v.x)), float(int32_t(v.y)), float(int32_t(v.z)));
}

// Rotates the pose (and its normals, which the texture mode does not read), moves it and projects
// it: the current positions become screen x, y (y growing downward) and depth. A vertex in the
// eye's plane (depth -400) keeps its unprojected x and y. Screen placement (mode 4) projects
// around (x, y) instead of moving the mesh and projecting around the target's centre. A vertex
// that cannot be placed becomes not-a-number, which leaves out its faces and its dot.
void Transform(Mesh& mesh, const MeshView& view, int32_t width, int32_t height) {
  const Rotation r = RotationOf(view.a, view.b, view.c);
  const bool placed = view.type == kMeshScreenPlaced, rotateNormals = view.type != kMeshTexture;
  const double halfWidth = 0.5 * width, halfHeight = 0.5 * height;
  MeshVector* const positions = mesh.current.data();
  MeshVector* const normals = mesh.currentNormals.data();
  for (size_t v = 0; v < mesh.current.size(); v++) {
    if (!Placeable(positions[v])) {
      positions[v] = {kUnplaced, kUnplaced, kUnplaced};
      continue;
    }
    MeshVector p = RotatePlaceable(r, positions[v]);
    if (rotateNormals) normals[v] = Rotate(r, normals[v]);
    if (!placed) {
      p.x = p.x + view.x;
      p.y = p.y - view.y;
    }
    p.z = p.z + view.z;
    float d = p.z + kEyeDistance;
    if (d != 0) {
      float sx = view.skew * p.x / d, sy = view.skew * p.y / d;
      p.x = placed ? sx + view.x : float(sx + halfWidth);
      p.y = placed ? view.y - sy : float(halfHeight - sy);
    }
    positions[v] = p;
  }
}

bool InFront(const MeshVector& p) { return p.z > -kEyeDistance; }  // false for not-a-number too

bool Finite(const MeshVector& p) {
  return (int(std::isfinite(p.x)) & int(std::isfinite(p.y)) & int(std::isfinite(p.z))) != 0;  // no branches
}

// ---- The depth order --------------------------------------------------------------------------

// Every face with the truncated sum of its corners' depths.
void OrderByDepth(Mesh& mesh) {
  for (size_t k = 0; k < mesh.faces.size(); k++) {
    const MeshFace& f = mesh.faces[k];
    float sum = mesh.current[size_t(f[0])].z + mesh.current[size_t(f[1])].z + mesh.current[size_t(f[2])].z;
    mesh.order[k] = {int32_t(k), num_Trunc(sum)};
  }
  mesh_SortDepths(mesh.order);
}

// ---- Shading modes ----------------------------------------------------------------------------
// colour = rr x 65536 + gg x 256 + bb; the fillers read its low byte. The normals are the rotated
// ones, 128 long: s = |trunc(nz0 + nz1 + nz2)| measures how squarely a face looks at the eye, and
// a corner's intensity is |trunc(nz)|^2 / 128, 0-128.

struct Face {
  FillCorner c[3];      // screen x, y and depth
  MeshVector n[3];      // rotated normals
  FillTexCoord t[3];    // texture coordinates in texels
};

struct Paint {
  int32_t rr, gg, bb;
  int32_t colour;
  bool bumped;  // a bump table is set
};

int32_t Packed(int64_t rr, int64_t gg, int64_t bb) { return int32_t(uint32_t(rr * 65536 + gg * 256 + bb)); }

int64_t Facing(const Face& f) { return std::abs(int64_t(num_Trunc(f.n[0].z + f.n[1].z + f.n[2].z))); }

// trunc(v) limited to 0-255 (a v that no 32-bit integer holds truncates to -2^31, so to 0), in
// arithmetic rather than branches: which parts of a colour overflow varies from face to face.
int32_t Clamp255(float v) {
  int32_t t = num_Trunc(v);
  t &= ~(t >> 31);                           // below 0: 0
  return 255 + ((t - 255) & ((t - 255) >> 31));  // above 255: 255
}

// The colour with each part scaled by k and limited to 0-255.
int32_t Scaled(const Paint& p, float k) {
  return Packed(Clamp255(float(p.rr) * k), Clamp255(float(p.gg) * k), Clamp255(float(p.bb) * k));
}

// |trunc(nz)|^2 / 128, its low byte (only that reaches a pixel); the smooth texture dims it by 5
// first.
int32_t Intensity(const MeshVector& n, int64_t dim = 0) {
  int64_t z = std::abs(int64_t(num_Trunc(n.z)));
  int64_t i = z * z / 128;
  if (i > 5) i -= dim;
  return int32_t(i & 255);
}

// The highlight map's texel under a normal: its x and y moved from -128..128 to 0..256.
FillTexCoord Environment(const MeshVector& n) { return {n.x + 128, n.y + 128}; }

bool Finite(const FillTexCoord (&t)[3]) {
  for (const FillTexCoord& c : t)
    if (!std::isfinite(c.u) || !std::isfinite(c.v)) return false;
  return true;
}

void Wire(const Face& f, const Paint& p) {
  fill_Line(f.c[0], f.c[1], p.bb);
  fill_Line(f.c[1], f.c[2], p.bb);
  fill_Line(f.c[0], f.c[2], p.bb);
}

void LitFlat(const Face& f, const Paint& p) {
  float k = float(double(Facing(f)) / 192);
  fill_Flat(f.c[0], f.c[1], f.c[2], Scaled(p, k * k));
}

// Modes 2 and 7: the filler reads the highlight map (2) or the texture (7), as the target says.
void Highlight(const Face& f, const Paint& p) {
  FillTexCoord e[3] = {Environment(f.n[0]), Environment(f.n[1]), Environment(f.n[2])};
  if (!p.bumped)
    fill_Texture(f.c[0], f.c[1], f.c[2], e[0], e[1], e[2], p.colour);
  else if (Finite(f.t))
    fill_Bump(f.c[0], f.c[1], f.c[2], f.t[0], f.t[1], f.t[2], e[0], e[1], e[2], p.colour);
}

void Glow(const Face& f, const Paint& p) {
  fill_FlatAdd(f.c[0], f.c[1], f.c[2], Scaled(p, float(double(Facing(f)) / 384)));
}

void Flat(const Face& f, const Paint& p) { fill_Flat(f.c[0], f.c[1], f.c[2], p.colour); }

void Smooth(const Face& f, const Paint& p) {
  fill_Gouraud(f.c[0], f.c[1], f.c[2], Intensity(f.n[0]), Intensity(f.n[1]), Intensity(f.n[2]), p.colour);
}

void Texture(const Face& f, const Paint& p) {
  if (Finite(f.t)) fill_Texture(f.c[0], f.c[1], f.c[2], f.t[0], f.t[1], f.t[2], p.colour);
}

void TextureHighlight(const Face& f, const Paint& p) {
  if (!Finite(f.t)) return;
  FillTexCoord e[3] = {Environment(f.n[0]), Environment(f.n[1]), Environment(f.n[2])};
  fill_Bump(f.c[0], f.c[1], f.c[2], f.t[0], f.t[1], f.t[2], e[0], e[1], e[2], p.colour);
}

void SmoothTexture(const Face& f, const Paint&) {
  if (!Finite(f.t)) return;
  fill_TextureGouraud(f.c[0], f.c[1], f.c[2], f.t[0], f.t[1], f.t[2], Intensity(f.n[0], 5), Intensity(f.n[1], 5),
                      Intensity(f.n[2], 5));
}

struct ModeRow {
  bool culled;  // faces whose corners wind the other way on the screen are dropped
  void (*draw)(const Face&, const Paint&);
};

constexpr std::array<ModeRow, kMeshDots> kModes = {{
    {false, Wire},
    {true, LitFlat},
    {true, Highlight},
    {false, Glow},
    {true, Flat},
    {true, Smooth},
    {true, Texture},
    {true, Highlight},
    {true, TextureHighlight},
    {true, SmoothTexture},
}};
static_assert(kModes.size() == kMeshDots, "one row for every mode that draws faces");

// The corners wind clockwise on the screen: the face turns towards the eye.
bool FacesTheEye(const MeshVector& a, const MeshVector& b, const MeshVector& c) {
  return (b.y - a.y) * (c.x - a.x) - (b.x - a.x) * (c.y - a.y) < 0;
}

// A face is drawn when it turns towards the eye (or the mode draws both sides), lies wholly in
// front of the eye's plane and has corners that arithmetic placed (x - x is 0 for every finite x
// and not-a-number for the rest). Worked out without branches: which faces a turning mesh shows
// follows no pattern a branch predictor could learn.
bool Shown(const MeshVector& p0, const MeshVector& p1, const MeshVector& p2, bool culled) {
  float finite = (p0.x - p0.x) + (p0.y - p0.y) + (p0.z - p0.z) + (p1.x - p1.x) + (p1.y - p1.y) + (p1.z - p1.z) +
                 (p2.x - p2.x) + (p2.y - p2.y) + (p2.z - p2.z);
  float nearest = std::min(std::min(p0.z, p1.z), p2.z);  // of finite depths
  return (FacesTheEye(p0, p1, p2) | !culled) & (finite == 0) & (nearest > -kEyeDistance);
}

FillCorner Corner(const MeshVector& p) { return {p.x, p.y, p.z}; }

void DrawFace(const Mesh& mesh, const MeshFace& corners, const Paint& paint, const ModeRow& mode) {
  Face face;
  for (int i = 0; i < 3; i++) {
    size_t v = size_t(corners[size_t(i)]);
    face.c[i] = Corner(mesh.current[v]);
    face.n[i] = mesh.currentNormals[v];
    face.t[i] = mesh.texCoords[v];
  }
  mode.draw(face, paint);
}

// The faces from the farthest to the nearest, dropping those turned away (where the mode culls),
// those reaching the eye's plane or behind it, and those with a corner no arithmetic places. The
// order is taken a chunk at a time: first the faces of the chunk that are shown, then those drawn.
constexpr size_t kChunk = 256;

void DrawFaces(const Mesh& mesh, const Paint& paint, const ModeRow& mode) {
  std::array<int32_t, kChunk> shown;
  for (size_t end = mesh.order.size(); end > 0;) {
    size_t begin = end - std::min(end, kChunk), count = 0;
    for (size_t k = end; k-- > begin;) {
      int32_t face = mesh.order[k].face;
      const MeshFace& c = mesh.faces[size_t(face)];
      shown[count] = face;
      count += Shown(mesh.current[size_t(c[0])], mesh.current[size_t(c[1])], mesh.current[size_t(c[2])], mode.culled);
    }
    for (size_t k = 0; k < count; k++) DrawFace(mesh, mesh.faces[size_t(shown[k])], paint, mode);
    end = begin;
  }
}

// A disc at every vertex in front of the eye; its size shrinks with depth.
void DrawDots(const Mesh& mesh, float r, int32_t colour) {
  for (const MeshVector& p : mesh.current)
    if (InFront(p) && Finite(p)) fill_Dot(Corner(p), r, colour);
}

}  // namespace

const uint8_t* mesh_HighlightMap() {
  static const std::array<uint8_t, kImageSide * kImageSide> map = BuildHighlightMap();  // kept for the run
  return map.data();
}

Bitmap& mesh_Render(Mesh& mesh, const MeshView& view, const BumpTable* bump, const Bitmap* texture, Bitmap& target) {
  const uint8_t* highlight = mesh_HighlightMap();
  if (view.type < 0 || view.type >= kMeshModeCount) return target;
  const bool fitting = texture && texture->pixels && texture->width == kImageSide && texture->height == kImageSide;
  const uint8_t* image = view.type <= kMeshSmooth ? highlight : fitting ? texture->pixels : nullptr;
  rnd_SetTarget(target.width, target.height, view.type, target.pixels, image, highlight,
                bump ? bump->offsets.data() : nullptr);
  if (mesh.frameCount == 0) return target;
  mesh_SetFrame(mesh, view.frame);
  Transform(mesh, view, target.width, target.height);
  int32_t colour = Packed(view.rr, view.gg, view.bb);
  if (view.type == kMeshDots) {
    DrawDots(mesh, view.r, colour);
    return target;
  }
  OrderByDepth(mesh);
  DrawFaces(mesh, Paint{view.rr, view.gg, view.bb, colour, bump != nullptr}, kModes[size_t(view.type)]);
  return target;
}
