// Mesh rendering. Sections: the highlight map; rotation and projection; the depth order and the
// faces shown; the shading modes and their table; the render.
#include "render3d/mesh_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/numbers.h"
#include "platform/bitmap.h"
#include "render3d/fill.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Where the rotated pose goes: moved by (x, y, z) and projected around the target's centre, or in
// screen placement (mode 4) moved in depth only and projected around (x, y).
struct Projection {
  Rotation r;
  bool placed, rotateNormals;
  float x, y, z, skew;
  double halfWidth, halfHeight;
};

Projection ProjectionOf(const MeshView& view, int32_t width, int32_t height) {
  return {RotationOf(view.a, view.b, view.c),
          view.type == kMeshScreenPlaced,
          view.type != kMeshTexture,
          view.x,
          view.y,
          view.z,
          view.skew,
          0.5 * width,
          0.5 * height};
}

// One vertex: rotated (its coordinates truncated first, which Placeable allows), moved and
// projected; a vertex in the eye's plane keeps its unprojected x and y.
void TransformOne(const Projection& j, MeshVector& position, MeshVector& normal) {
  if (!Placeable(position)) {
    position = {kUnplaced, kUnplaced, kUnplaced};
    return;
  }
  MeshVector p = Turn(j.r, float(int32_t(position.x)), float(int32_t(position.y)), float(int32_t(position.z)));
  if (j.rotateNormals) normal = Rotate(j.r, normal);
  if (!j.placed) {
    p.x = p.x + j.x;
    p.y = p.y - j.y;
  }
  p.z = p.z + j.z;
  float d = p.z + kEyeDistance;
  if (d != 0) {
    float sx = j.skew * p.x / d, sy = j.skew * p.y / d;
    p.x = j.placed ? sx + j.x : float(sx + j.halfWidth);
    p.y = j.placed ? j.y - sy : float(j.halfHeight - sy);
  }
  position = p;
}

#if defined(__SSE2__)
// Four vertices at a time, with the operations of TransformOne in the same order on each lane
// (so the same roundings): the coordinates of four vectors, one register each.
struct Four {
  __m128 x, y, z;
};

// Twelve floats x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3 into x, y and z.
Four Load(const MeshVector* v) {
  const float* f = &v[0].x;
  __m128 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + 4), c = _mm_loadu_ps(f + 8);
  __m128 bc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 1, 3, 2));  // x2 y2 x3 y3
  __m128 ab = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 2, 1));  // y0 z0 y1 z1
  return {_mm_shuffle_ps(a, bc, _MM_SHUFFLE(2, 0, 3, 0)), _mm_shuffle_ps(ab, bc, _MM_SHUFFLE(3, 1, 2, 0)),
          _mm_shuffle_ps(ab, c, _MM_SHUFFLE(3, 0, 3, 1))};
}

void Store(MeshVector* v, const Four& four) {
  alignas(16) float x[4], y[4], z[4];
  _mm_store_ps(x, four.x), _mm_store_ps(y, four.y), _mm_store_ps(z, four.z);
  for (int k = 0; k < 4; k++) v[k] = {x[k], y[k], z[k]};
}

// Truncated toward zero to an integer; beyond +-2^31 and not-a-number give -2^31, as num_Trunc.
__m128 Whole(__m128 v) { return _mm_cvtepi32_ps(_mm_cvttps_epi32(v)); }

Four Turn(const Rotation& r, const Four& v) {
  auto row = [&](const float* m) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[0]), v.x), _mm_mul_ps(_mm_set1_ps(m[1]), v.y)),
                      _mm_mul_ps(_mm_set1_ps(m[2]), v.z));
  };
  return {row(r.m[0]), row(r.m[1]), row(r.m[2])};
}

bool AllPlaceable(const Four& v) {
  const __m128 limit = _mm_set1_ps(kPlaceLimit), sign = _mm_set1_ps(-0.f);
  auto inside = [&](__m128 c) { return _mm_cmplt_ps(_mm_andnot_ps(sign, c), limit); };
  return _mm_movemask_ps(_mm_and_ps(_mm_and_ps(inside(v.x), inside(v.y)), inside(v.z))) == 15;
}

__m128 Select(__m128 mask, __m128 yes, __m128 no) { return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no)); }

// float(lanes + half) computed in double, as the scalar code does.
__m128 PlusHalf(__m128 lanes, double half, bool negate) {
  const __m128d h = _mm_set1_pd(half);
  __m128d low = _mm_cvtps_pd(lanes), high = _mm_cvtps_pd(_mm_movehl_ps(lanes, lanes));
  low = negate ? _mm_sub_pd(h, low) : _mm_add_pd(low, h);
  high = negate ? _mm_sub_pd(h, high) : _mm_add_pd(high, h);
  return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// False, leaving the four untouched, when one of them cannot be placed.
bool TransformFour(const Projection& j, MeshVector* positions, MeshVector* normals) {
  Four v = Load(positions);
  if (!AllPlaceable(v)) return false;
  if (j.rotateNormals) {
    Four n = Load(normals);
    Store(normals, Turn(j.r, {Whole(n.x), Whole(n.y), Whole(n.z)}));
  }
  Four p = Turn(j.r, {Whole(v.x), Whole(v.y), Whole(v.z)});
  const __m128 x = _mm_set1_ps(j.x), y = _mm_set1_ps(j.y), skew = _mm_set1_ps(j.skew);
  if (!j.placed) {
    p.x = _mm_add_ps(p.x, x);
    p.y = _mm_sub_ps(p.y, y);
  }
  p.z = _mm_add_ps(p.z, _mm_set1_ps(j.z));
  const __m128 d = _mm_add_ps(p.z, _mm_set1_ps(kEyeDistance));
  const __m128 sx = _mm_div_ps(_mm_mul_ps(skew, p.x), d), sy = _mm_div_ps(_mm_mul_ps(skew, p.y), d);
  const __m128 projected = _mm_cmpneq_ps(d, _mm_setzero_ps());  // true for not-a-number too
  const __m128 px = j.placed ? _mm_add_ps(sx, x) : PlusHalf(sx, j.halfWidth, false);
  const __m128 py = j.placed ? _mm_sub_ps(y, sy) : PlusHalf(sy, j.halfHeight, true);
  Store(positions, {Select(projected, px, p.x), Select(projected, py, p.y), p.z});
  return true;
}
#endif

// Rotates the pose (and its normals, which the texture mode does not read), moves it and projects
// it: the current positions become screen x, y (y growing downward) and depth. A vertex that
// cannot be placed becomes not-a-number, which leaves out its faces and its dot.
void Transform(Mesh& mesh, const MeshView& view, int32_t width, int32_t height) {
  const Projection j = ProjectionOf(view, width, height);
  MeshVector* const positions = mesh.current.data();
  MeshVector* const normals = mesh.currentNormals.data();
  const size_t count = mesh.current.size();
  size_t v = 0;
#if defined(__SSE2__)
  for (; v + 4 <= count; v += 4)
    if (!TransformFour(j, positions + v, normals + v))
      for (size_t k = v; k < v + 4; k++) TransformOne(j, positions[k], normals[k]);
#endif
  for (; v < count; v++) TransformOne(j, positions[v], normals[v]);
}

bool InFront(const MeshVector& p) { return p.z > -kEyeDistance; }  // false for not-a-number too

bool Finite(const MeshVector& p) {
  return (int(std::isfinite(p.x)) & int(std::isfinite(p.y)) & int(std::isfinite(p.z))) != 0;  // no branches
}

// ---- The depth order and the faces shown ------------------------------------------------------

// The corners wind clockwise on the screen: the face turns towards the eye.
bool FacesTheEye(const MeshVector& a, const MeshVector& b, const MeshVector& c) {
  return (b.y - a.y) * (c.x - a.x) - (b.x - a.x) * (c.y - a.y) < 0;
}

// 0 for a vector of finite coordinates (x - x is 0 for every finite x), not-a-number for the rest.
float Unfinite(const MeshVector& p) { return (p.x - p.x) + (p.y - p.y) + (p.z - p.z); }

// A face is shown when it turns towards the eye (or the mode draws both sides), lies wholly in
// front of the eye's plane and has corners that arithmetic placed. Worked out without branches:
// which faces a turning mesh shows follows no pattern a branch predictor could learn.
bool Shown(const MeshVector& p0, const MeshVector& p1, const MeshVector& p2, bool culled) {
  float finite = Unfinite(p0) + Unfinite(p1) + Unfinite(p2);
  float nearest = std::min(std::min(p0.z, p1.z), p2.z);  // of finite depths
  return (FacesTheEye(p0, p1, p2) | !culled) & (finite == 0) & (nearest > -kEyeDistance);
}

// One bit a face, in face order, set where the face is shown: 65,536 bits hold every mesh.
using ShownFaces = std::array<uint64_t, 1024>;

// The depth key of a face: the truncated sum of its corners' depths.
int32_t DepthKey(const MeshVector& p0, const MeshVector& p1, const MeshVector& p2) {
  return num_Trunc(p0.z + p1.z + p2.z);
}

// Face k's entry of the depth order, and its bit in shown (which starts cleared) when it is shown.
void OrderOne(Mesh& mesh, size_t k, bool culled, ShownFaces& shown) {
  const MeshFace& f = mesh.faces[k];
  const MeshVector& p0 = mesh.current[size_t(f[0])];
  const MeshVector& p1 = mesh.current[size_t(f[1])];
  const MeshVector& p2 = mesh.current[size_t(f[2])];
  mesh.order[k] = {int32_t(k), DepthKey(p0, p1, p2)};
  shown[k / 64] |= uint64_t(Shown(p0, p1, p2, culled)) << (k % 64);
}

#if defined(__SSE2__)
// Four faces at a time, with the operations of DepthKey and Shown in the same order on each lane
// (so the same roundings). The truncation to 32 bits gives -2^31 for a sum beyond +-2^31 and for
// not-a-number, as num_Trunc does.
struct FourCorners {
  Four p[3];  // corner 0, 1 and 2 of the four faces
};

FourCorners GatherFour(const Mesh& mesh, size_t k) {
  const MeshFace* f = mesh.faces.data() + k;
  const MeshVector* v = mesh.current.data();
  FourCorners c;
  for (size_t i = 0; i < 3; i++) {
    const MeshVector &a = v[f[0][i]], &b = v[f[1][i]], &d = v[f[2][i]], &e = v[f[3][i]];
    c.p[i] = {_mm_setr_ps(a.x, b.x, d.x, e.x), _mm_setr_ps(a.y, b.y, d.y, e.y), _mm_setr_ps(a.z, b.z, d.z, e.z)};
  }
  return c;
}

__m128 Unfinite(const Four& p) {
  return _mm_add_ps(_mm_add_ps(_mm_sub_ps(p.x, p.x), _mm_sub_ps(p.y, p.y)), _mm_sub_ps(p.z, p.z));
}

// Bit j set where face j of the four is shown.
uint32_t ShownFour(const FourCorners& c, bool culled) {
  const Four &p0 = c.p[0], &p1 = c.p[1], &p2 = c.p[2];
  const __m128 zero = _mm_setzero_ps();
  const __m128 turn = _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(p1.y, p0.y), _mm_sub_ps(p2.x, p0.x)),
                                 _mm_mul_ps(_mm_sub_ps(p1.x, p0.x), _mm_sub_ps(p2.y, p0.y)));
  const __m128 facing = culled ? _mm_cmplt_ps(turn, zero) : _mm_cmpeq_ps(zero, zero);
  const __m128 finite = _mm_cmpeq_ps(_mm_add_ps(_mm_add_ps(Unfinite(p0), Unfinite(p1)), Unfinite(p2)), zero);
  const __m128 nearest = _mm_min_ps(_mm_min_ps(p0.z, p1.z), p2.z);  // of finite depths
  const __m128 front = _mm_cmpgt_ps(nearest, _mm_set1_ps(-kEyeDistance));
  return uint32_t(_mm_movemask_ps(_mm_and_ps(_mm_and_ps(facing, finite), front)));
}

static_assert(sizeof(MeshOrder) == 8 && offsetof(MeshOrder, key) == 4, "an entry is the face, then the key");

void OrderFour(Mesh& mesh, size_t k, bool culled, ShownFaces& shown) {
  const FourCorners c = GatherFour(mesh, k);
  const __m128i keys = _mm_cvttps_epi32(_mm_add_ps(_mm_add_ps(c.p[0].z, c.p[1].z), c.p[2].z));
  const __m128i faces = _mm_add_epi32(_mm_set1_epi32(int32_t(k)), _mm_setr_epi32(0, 1, 2, 3));
  auto* entries = reinterpret_cast<__m128i*>(mesh.order.data() + k);  // (face, key) pairs
  _mm_storeu_si128(entries, _mm_unpacklo_epi32(faces, keys));
  _mm_storeu_si128(entries + 1, _mm_unpackhi_epi32(faces, keys));
  shown[k / 64] |= uint64_t(ShownFour(c, culled)) << (k % 64);  // k is a multiple of 4
}
#endif

// Every face with its depth key, sorted by it; and which faces show.
void OrderByDepth(Mesh& mesh, bool culled, ShownFaces& shown) {
  const size_t count = mesh.faces.size();
  std::fill_n(shown.begin(), (count + 63) / 64, 0);
  size_t k = 0;
#if defined(__SSE2__)
  for (; k + 4 <= count; k += 4) OrderFour(mesh, k, culled, shown);
#endif
  for (; k < count; k++) OrderOne(mesh, k, culled, shown);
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

FillCorner Corner(const MeshVector& p) { return {p.x, p.y, p.z}; }

// Every field given, so that nothing is cleared first: a face is built about a thousand times a frame.
void DrawFace(const Mesh& mesh, const MeshFace& corners, const Paint& paint, const ModeRow& mode) {
  const auto a = size_t(corners[0]), b = size_t(corners[1]), c = size_t(corners[2]);
  const MeshVector* p = mesh.current.data();
  const MeshVector* n = mesh.currentNormals.data();
  const FillTexCoord* t = mesh.texCoords.data();
  const Face face{{Corner(p[a]), Corner(p[b]), Corner(p[c])}, {n[a], n[b], n[c]}, {t[a], t[b], t[c]}};
  mode.draw(face, paint);
}

// The faces shown, from the farthest to the nearest. The order is taken a chunk at a time: first
// the shown faces of the chunk are listed, without a branch, then drawn.
constexpr size_t kChunk = 256;

void DrawFaces(const Mesh& mesh, const ShownFaces& shown, const Paint& paint, const ModeRow& mode) {
  std::array<int32_t, kChunk> list;
  for (size_t end = mesh.order.size(); end > 0;) {
    size_t begin = end - std::min(end, kChunk), count = 0;
    for (size_t k = end; k-- > begin;) {
      auto face = uint32_t(mesh.order[k].face);
      list[count] = int32_t(face);
      count += shown[face / 64] >> (face % 64) & 1;
    }
    for (size_t k = 0; k < count; k++) DrawFace(mesh, mesh.faces[size_t(list[k])], paint, mode);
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
  const ModeRow& mode = kModes[size_t(view.type)];
  ShownFaces shown;
  OrderByDepth(mesh, mode.culled, shown);
  DrawFaces(mesh, shown, Paint{view.rr, view.gg, view.bb, colour, bump != nullptr}, mode);
  return target;
}
