// Fillers. Sections: the target; span accumulators and attribute layouts; pixel operations; the
// span and triangle walkers; the six triangle fillers; the vector animations' polygons; the
// anti-aliased lines; the disc and the ellipse.
#include "render3d/fill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/numbers.h"
#include "platform/bitmap.h"
#include "render3d/wide_fixed.h"

namespace {

// ---- The target -------------------------------------------------------------------------------
// One for the whole program: every caller sets it whole before it draws.
RenderTarget target;

bool Drawable(const RenderTarget& t) { return t.pixels && t.width > 0 && t.height > 0; }

uint8_t* Row(const RenderTarget& t, int64_t y) { return t.pixels + y * int64_t(t.width); }

uint8_t AddSaturated(uint32_t a, uint32_t b) { return uint8_t(std::min<uint32_t>(a + b, 255)); }

// ---- Span accumulators ------------------------------------------------------------------------
// Along a span, attributes step from their integer values at the two ends of the span, with one
// truncating division per attribute and row. Both accumulators are 32-bit and wrap: the bits a
// pixel reads depend only on the sum modulo 2^32, so the wrap is exact.

// An intensity in 16.16; a pixel reads (I >> 16) mod 256.
struct SpanIntensity {
  uint32_t value = 0, step = 0;

  static SpanIntensity Across(int64_t left, int64_t right, int64_t n, uint32_t skip) {
    SpanIntensity s{uint32_t(left) << 16, uint32_t((right - left) * WideFixed16::kOne / n)};
    s.value += skip * s.step;
    return s;
  }
  uint32_t Level() const { return (value >> 16) & 255; }
  void Step() { value += step; }
};

// Two texel coordinates in one word: u in 8.8 at bits 16-31 and v in 8.8 at bits 0-15. One
// addition steps both; a negative v step borrows from u's fraction, and v's carries land there.
// The texel index v * 256 + u takes one mask and one shift.
struct PackedTexel {
  uint32_t value = 0, step = 0;

  static PackedTexel Across(int64_t u0, int64_t v0, int64_t u1, int64_t v1, int64_t n, uint32_t skip) {
    PackedTexel s{(uint32_t(u0) << 24) + ((uint32_t(v0) & 255) << 8),
                  (uint32_t((u1 - u0) * 256 / n) << 16) + uint32_t((v1 - v0) * 256 / n)};
    s.value += skip * s.step;
    return s;
  }
  uint32_t Index() const { return (value & 0xff00) + (value >> 24); }
  void Step() { value += step; }
};

// What a filler interpolates: the number of attributes each corner carries (and each edge walks),
// and how they become accumulators along a span. Start takes the integer parts at the span's two
// ends, its length n > 0 and how many pixels the span is entered past its left end.
struct NoAttributes {
  [[maybe_unused]] static constexpr int kAttributes = 0;  // read through Op::Layout only
  void Start(const int64_t*, const int64_t*, int64_t, uint32_t) {}
  void Step() {}
};

struct Shade {  // intensity
  [[maybe_unused]] static constexpr int kAttributes = 1;  // read through Op::Layout only
  SpanIntensity i;
  void Start(const int64_t* l, const int64_t* r, int64_t n, uint32_t skip) {
    i = SpanIntensity::Across(l[0], r[0], n, skip);
  }
  void Step() { i.Step(); }
};

struct Texel {  // u, v
  [[maybe_unused]] static constexpr int kAttributes = 2;  // read through Op::Layout only
  PackedTexel t;
  void Start(const int64_t* l, const int64_t* r, int64_t n, uint32_t skip) {
    t = PackedTexel::Across(l[0], l[1], r[0], r[1], n, skip);
  }
  void Step() { t.Step(); }
};

struct ShadedTexel {  // u, v, intensity
  [[maybe_unused]] static constexpr int kAttributes = 3;  // read through Op::Layout only
  PackedTexel t;
  SpanIntensity i;
  void Start(const int64_t* l, const int64_t* r, int64_t n, uint32_t skip) {
    t = PackedTexel::Across(l[0], l[1], r[0], r[1], n, skip);
    i = SpanIntensity::Across(l[2], r[2], n, skip);
  }
  void Step() {
    t.Step();
    i.Step();
  }
};

struct TexelPair {  // texture u, v; environment u, v
  [[maybe_unused]] static constexpr int kAttributes = 4;  // read through Op::Layout only
  PackedTexel t, e;
  void Start(const int64_t* l, const int64_t* r, int64_t n, uint32_t skip) {
    t = PackedTexel::Across(l[0], l[1], r[0], r[1], n, skip);
    e = PackedTexel::Across(l[2], l[3], r[2], r[3], n, skip);
  }
  void Step() {
    t.Step();
    e.Step();
  }
};

// ---- Pixel operations -------------------------------------------------------------------------
// Each maps the target pixel and the span's accumulators to the new pixel.

// Sets n >= 1 bytes: short runs with a few overlapping word stores (the spans of small triangles
// are a few pixels long, too short to be worth a call), long ones through memset.
void SetBytes(uint8_t* p, size_t n, uint8_t value) {
  if (n >= 64) {
    std::memset(p, value, n);
    return;
  }
  uint64_t word = 0x0101010101010101u * value;
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) std::memcpy(p + i, &word, 8);
    std::memcpy(p + n - 8, &word, 8);
  } else if (n >= 4) {
    uint32_t half = uint32_t(word);
    std::memcpy(p, &half, 4);
    std::memcpy(p + n - 4, &half, 4);
  } else {
    p[0] = p[n - 1] = p[n / 2] = value;
  }
}

struct Fill {
  using Layout = NoAttributes;
  uint8_t colour;
  uint8_t operator()(uint8_t, const Layout&) const { return colour; }
  void Store(uint8_t* p, size_t n) const { SetBytes(p, n, colour); }  // the same, a run at once
};

struct AddColour {
  using Layout = NoAttributes;
  uint8_t colour;
  uint8_t operator()(uint8_t p, const Layout&) const { return AddSaturated(p, colour); }
};

// The vector animations' blend: (p + v) >> 1 keeps bits 1-8 of the sum, which depend only on the
// low 9 bits of v (held in low).
struct HalveSum {
  using Layout = NoAttributes;
  uint32_t low;
  uint8_t operator()(uint8_t p, const Layout&) const { return uint8_t((p + low) >> 1); }
};

struct ShadeColour {
  using Layout = Shade;
  uint8_t colour;
  uint8_t operator()(uint8_t, const Layout& a) const { return AddSaturated(colour, a.i.Level()); }
};

struct AddTexel {
  using Layout = Texel;
  const uint8_t* texture;
  uint8_t colour;
  uint8_t operator()(uint8_t, const Layout& a) const { return AddSaturated(texture[a.t.Index()], colour); }
};

struct CopyTexel {
  using Layout = Texel;
  const uint8_t* texture;
  uint8_t operator()(uint8_t, const Layout& a) const { return texture[a.t.Index()]; }
};

struct ShadeTexel {
  using Layout = ShadedTexel;
  const uint8_t* texture;
  uint8_t operator()(uint8_t, const Layout& a) const { return AddSaturated(texture[a.t.Index()], a.i.Level()); }
};

// The environment index moved by the bump offset of the texel, kept inside the image: 65280 is the
// start of its last row.
uint32_t Bumped(const int32_t* bump, const TexelPair& a) {
  return uint32_t(std::clamp<int64_t>(int64_t(a.e.Index()) - bump[a.t.Index()], 0, 65280));
}

struct AddBumpedTexel {  // mode 2
  using Layout = TexelPair;
  const uint8_t* texture;
  const int32_t* bump;
  uint8_t colour;
  uint8_t operator()(uint8_t, const Layout& a) const { return AddSaturated(texture[Bumped(bump, a)], colour); }
};

struct CopyBumpedTexel {  // mode 7
  using Layout = TexelPair;
  const uint8_t* texture;
  const int32_t* bump;
  uint8_t operator()(uint8_t, const Layout& a) const { return texture[Bumped(bump, a)]; }
};

struct AddBumpedEnvironment {  // mode 8
  using Layout = TexelPair;
  const uint8_t* texture;
  const uint8_t* environment;
  const int32_t* bump;
  uint8_t operator()(uint8_t, const Layout& a) const {
    return AddSaturated(texture[a.t.Index()], environment[Bumped(bump, a)]);
  }
};

struct AddEnvironment {  // no bump table, any mode
  using Layout = TexelPair;
  const uint8_t* texture;
  const uint8_t* environment;
  uint8_t operator()(uint8_t, const Layout& a) const {
    return AddSaturated(texture[a.t.Index()], environment[a.e.Index()]);
  }
};

// ---- Walkers ----------------------------------------------------------------------------------

// The one pixel loop: pixels first..last of a row, already clipped. The operation is a local copy:
// a byte store may alias anything, and the image pointers should stay in registers.
template <class Op>
void RunSpan(uint8_t* row, int64_t first, int64_t last, const Op op, typename Op::Layout a) {
  if constexpr (requires { op.Store(row, size_t(1)); }) {
    op.Store(row + first, size_t(last - first + 1));
  } else {
    uint8_t* const end = row + last + 1;
    for (uint8_t* p = row + first; p != end; ++p) {
      *p = op(*p, a);
      a.Step();
    }
  }
}

// Which spans a triangle filler skips before clipping: all of them need R - L > 0; the plain
// ones also need the span to reach past column 0 and to start before the right edge, so that
// only the textured-and-shaded and the bump filler put a pixel at column 0 for a span ending there.
enum class SpanRule { kInside, kAny };

// A corner as the walk sees it. Left uninitialised: the fillers set every field before the walk,
// and clearing it on every call costs a small triangle a tenth of its time.
template <int N>
struct Vertex {
  int64_t x, y;
  std::array<int64_t, N> a;  // the interpolated attributes, in the Layout's order
};

// One edge walker: x and the attributes in 16.16, with their steps per row.
template <int N>
struct Edge {
  WideFixed16 x, dx;
  std::array<WideFixed16, N> a{}, da{};

  void StartAt(const Vertex<N>& v) {
    x = WideFixed16::WithHalf(v.x);
    for (int k = 0; k < N; k++) a[k] = WideFixed16::WithHalf(v.a[k]);
  }
  // Slopes towards another corner; an edge of no height is never walked and keeps none.
  void AimAt(const Vertex<N>& from, const Vertex<N>& to) {
    dx = {};
    da = {};
    if (to.y == from.y) return;
    int64_t rows = to.y - from.y;
    dx = WideFixed16::Slope(from.x, to.x, rows);
    for (int k = 0; k < N; k++) da[k] = WideFixed16::Slope(from.a[k], to.a[k], rows);
  }
  void Step() {
    x += dx;
    for (int k = 0; k < N; k++) a[k] += da[k];
  }
  // As many steps at once: exact, because the steps add up to no more than the edge's extent.
  void Advance(int64_t rows) {
    x += dx * rows;
    for (int k = 0; k < N; k++) a[k] += da[k] * rows;
  }
  std::array<int64_t, N> Integers() const {
    std::array<int64_t, N> v;
    for (int k = 0; k < N; k++) v[k] = a[k].Floor();
    return v;
  }
};

// Draws the span between two edges on one row: pixels L..R inclusive, clipped once here.
template <class Op, SpanRule kRule, int N>
void DrawSpan(const Op& op, uint8_t* row, int64_t width, const Edge<N>& e0, const Edge<N>& e1) {
  int64_t left = e0.x.Floor(), right = e1.x.Floor();
  const Edge<N>* l = &e0;
  const Edge<N>* r = &e1;
  if (left > right) {
    std::swap(left, right);
    std::swap(l, r);
  }
  int64_t n = right - left;
  if (n <= 0) return;
  if constexpr (kRule == SpanRule::kInside) {
    if (right <= 0 || left >= width) return;
  }
  int64_t first = std::max<int64_t>(left, 0), last = std::min<int64_t>(right, width - 1);
  if (first > last) return;
  typename Op::Layout a;
  if constexpr (N > 0) a.Start(l->Integers().data(), r->Integers().data(), n, uint32_t(first - left));
  RunSpan(row, first, last, op, a);
}

// Walks rows y..stop-1 (never below the target): both edges step first, then the row is drawn,
// so row y shows the edges of row y + 1. Rows above the target are stepped over at once.
template <class Op, SpanRule kRule, int N>
void WalkRows(const Op& op, const RenderTarget& t, int64_t y, int64_t stop, Edge<N>& e0, Edge<N>& e1) {
  int64_t end = std::min<int64_t>(stop, t.height);
  if (y < 0 && y < end) {
    int64_t rows = std::min<int64_t>(end, 0) - y;
    e0.Advance(rows);
    e1.Advance(rows);
    y += rows;
  }
  for (; y < end; y++) {
    e0.Step();
    e1.Step();
    DrawSpan<Op, kRule>(op, Row(t, y), t.width, e0, e1);
  }
}

// The triangle walk shared by all six triangle fillers. The corners are sorted by y with three
// compare-and-swaps; the long edge runs top to bottom, the short one top to middle and then on
// to the bottom. The bottom row is never drawn.
template <SpanRule kRule, class Op, int N = Op::Layout::kAttributes>
void DrawTriangle(const RenderTarget& t, const Op& op, const std::array<Vertex<N>, 3>& corners) {
  const Vertex<N>* v[3] = {&corners[0], &corners[1], &corners[2]};
  if (v[0]->y > v[1]->y) std::swap(v[0], v[1]);
  if (v[1]->y > v[2]->y) std::swap(v[1], v[2]);
  if (v[0]->y > v[1]->y) std::swap(v[0], v[1]);
  const Vertex<N>& top = *v[0];
  const Vertex<N>& middle = *v[1];
  const Vertex<N>& bottom = *v[2];
  if (bottom.y <= 0 || top.y >= t.height) return;
  Edge<N> longer, shorter;
  longer.StartAt(top);
  longer.AimAt(top, bottom);
  shorter.StartAt(top);
  shorter.AimAt(top, middle);
  WalkRows<Op, kRule>(op, t, top.y, middle.y, longer, shorter);
  if (top.y == middle.y) {  // flat top: both edges start afresh
    longer.StartAt(top);
    shorter.StartAt(middle);
  }
  shorter.AimAt(middle, bottom);
  WalkRows<Op, kRule>(op, t, middle.y, bottom.y, longer, shorter);
}

// ---- Triangle input ---------------------------------------------------------------------------
// Coordinates are truncated toward zero. Up to 2^40 every product of the walk fits 64 bits;
// beyond, or not a number, the triangle is dropped.
constexpr float kCoordinateLimit = 1099511627776.f;  // 2^40

bool Truncate(float f, int64_t& out) {
  if (!(std::fabs(f) < kCoordinateLimit)) return false;  // false for not-a-number too
  out = int64_t(f);
  return true;
}

template <int N>
bool Place(const FillCorner& c, Vertex<N>& v) {
  return Truncate(c.x, v.x) && Truncate(c.y, v.y);
}

template <int N>
bool Place(const FillTexCoord& t, Vertex<N>& v, int k) {
  return Truncate(t.u, v.a[k]) && Truncate(t.v, v.a[k + 1]);
}

template <int N>
bool PlaceCorners(const FillCorner& c0, const FillCorner& c1, const FillCorner& c2, std::array<Vertex<N>, 3>& v) {
  return Place(c0, v[0]) && Place(c1, v[1]) && Place(c2, v[2]);
}

template <int N>
bool PlaceTexCoords(const FillTexCoord& t0, const FillTexCoord& t1, const FillTexCoord& t2,
                    std::array<Vertex<N>, 3>& v, int k) {
  return Place(t0, v[0], k) && Place(t1, v[1], k) && Place(t2, v[2], k);
}

template <int N>
void PlaceIntensities(int32_t i0, int32_t i1, int32_t i2, std::array<Vertex<N>, 3>& v, int k) {
  v[0].a[k] = i0;
  v[1].a[k] = i1;
  v[2].a[k] = i2;
}

}  // namespace

void rnd_SetTarget(int32_t width, int32_t height, int32_t mode, uint8_t* pixels, const uint8_t* texture,
                   const uint8_t* environment, const int32_t* bump) {
  target = {width, height, mode, bump, pixels, texture, environment};
}

const RenderTarget& rnd_GetTarget() { return target; }

// ---- Triangle fillers -------------------------------------------------------------------------

void fill_Flat(const FillCorner& c0, const FillCorner& c1, const FillCorner& c2, int32_t colour) {
  std::array<Vertex<0>, 3> v;
  if (!Drawable(target) || !PlaceCorners(c0, c1, c2, v)) return;
  DrawTriangle<SpanRule::kInside>(target, Fill{uint8_t(colour)}, v);
}

void fill_FlatAdd(const FillCorner& c0, const FillCorner& c1, const FillCorner& c2, int32_t colour) {
  std::array<Vertex<0>, 3> v;
  if (!Drawable(target) || !PlaceCorners(c0, c1, c2, v)) return;
  DrawTriangle<SpanRule::kInside>(target, AddColour{uint8_t(colour)}, v);
}

void fill_Gouraud(const FillCorner& c0, const FillCorner& c1, const FillCorner& c2, int32_t i0, int32_t i1,
                  int32_t i2, int32_t colour) {
  std::array<Vertex<1>, 3> v;
  if (!Drawable(target) || !PlaceCorners(c0, c1, c2, v)) return;
  PlaceIntensities(i0, i1, i2, v, 0);
  DrawTriangle<SpanRule::kInside>(target, ShadeColour{uint8_t(colour)}, v);
}

void fill_Texture(const FillCorner& c0, const FillCorner& c1, const FillCorner& c2, const FillTexCoord& t0,
                  const FillTexCoord& t1, const FillTexCoord& t2, int32_t colour) {
  std::array<Vertex<2>, 3> v;
  if (!Drawable(target) || !target.texture || !PlaceCorners(c0, c1, c2, v) || !PlaceTexCoords(t0, t1, t2, v, 0))
    return;
  if (target.mode == 2)
    DrawTriangle<SpanRule::kInside>(target, AddTexel{target.texture, uint8_t(colour)}, v);
  else
    DrawTriangle<SpanRule::kInside>(target, CopyTexel{target.texture}, v);
}

void fill_TextureGouraud(const FillCorner& c0, const FillCorner& c1, const FillCorner& c2,
                         const FillTexCoord& t0, const FillTexCoord& t1, const FillTexCoord& t2, int32_t i0,
                         int32_t i1, int32_t i2) {
  std::array<Vertex<3>, 3> v;
  if (!Drawable(target) || !target.texture || !PlaceCorners(c0, c1, c2, v) || !PlaceTexCoords(t0, t1, t2, v, 0))
    return;
  PlaceIntensities(i0, i1, i2, v, 2);
  DrawTriangle<SpanRule::kAny>(target, ShadeTexel{target.texture}, v);
}

void fill_Bump(const FillCorner& c0, const FillCorner& c1, const FillCorner& c2, const FillTexCoord& t0,
               const FillTexCoord& t1, const FillTexCoord& t2, const FillTexCoord& e0, const FillTexCoord& e1,
               const FillTexCoord& e2, int32_t colour) {
  const RenderTarget& t = target;
  std::array<Vertex<4>, 3> v;
  if (!Drawable(t) || !t.texture || !PlaceCorners(c0, c1, c2, v) || !PlaceTexCoords(t0, t1, t2, v, 0) ||
      !PlaceTexCoords(e0, e1, e2, v, 2))
    return;
  bool needs_environment = !t.bump || t.mode == 8;
  if (needs_environment && !t.environment) return;
  if (!t.bump)
    DrawTriangle<SpanRule::kAny>(t, AddEnvironment{t.texture, t.environment}, v);
  else if (t.mode == 2)
    DrawTriangle<SpanRule::kAny>(t, AddBumpedTexel{t.texture, t.bump, uint8_t(colour)}, v);
  else if (t.mode == 7)
    DrawTriangle<SpanRule::kAny>(t, CopyBumpedTexel{t.texture, t.bump}, v);
  else if (t.mode == 8)
    DrawTriangle<SpanRule::kAny>(t, AddBumpedEnvironment{t.texture, t.environment, t.bump}, v);
}

// ---- Polygons of the vector animations ---------------------------------------------------------
// Even-odd rule, rows top to bottom. An edge covers the rows from its upper end's y to the row
// above its lower end's, its x starting at the pixel centre of its upper end and stepping in 16.16.

namespace {

struct PolygonEdge {
  WideFixed16 x;     // at the current row
  WideFixed16 step;  // per row
  int32_t start;     // the first row it covers (its upper end's y)
  int32_t end;       // the row below the last one it covers (its lower end's y)
};

using EdgeTable = std::array<PolygonEdge, fill_MaxCorners>;

// A stable sort for the few, nearly ordered items of an edge list (no allocation).
template <class Item, class Less>
void InsertionSort(Item* items, size_t count, Less less) {
  for (size_t i = 1; i < count; i++) {
    Item item = items[i];
    size_t j = i;
    for (; j > 0 && less(item, items[j - 1]); j--) items[j] = items[j - 1];
    items[j] = item;
  }
}

// The polygon's non-horizontal edges, ordered by their first row; returns how many.
size_t BuildEdges(std::span<const FillPoint> corners, EdgeTable& edges) {
  size_t count = 0;
  for (size_t i = 0; i < corners.size(); i++) {
    FillPoint top = corners[i], bottom = corners[(i + 1) % corners.size()];
    if (top.y == bottom.y) continue;
    if (top.y > bottom.y) std::swap(top, bottom);
    edges[count++] = {WideFixed16::WithHalf(top.x), WideFixed16::Slope(top.x, bottom.x, bottom.y - top.y), top.y,
                      bottom.y};
  }
  InsertionSort(edges.data(), count, [](const PolygonEdge& a, const PolygonEdge& b) { return a.start < b.start; });
  return count;
}

// Walks the rows first .. last - 1 (all inside the bitmap) and fills columns [left, right) between
// the pairs of edges that cross each one; column W - 1 is left out of a span that runs past the
// right edge. Edges that begin above the first row start there, advanced by the rows they have
// passed: advancing adds the step once a row, so the jump gives the same x.
template <class Op>
void WalkPolygonRows(Bitmap& target, EdgeTable& edges, size_t count, int32_t first, int32_t last, const Op& op) {
  std::array<PolygonEdge*, fill_MaxCorners> active;
  size_t live = 0, next = 0;
  for (; next < count && edges[next].start < first; next++) {
    PolygonEdge& e = edges[next];
    if (e.end <= first) continue;
    e.x += e.step * (first - e.start);
    active[live++] = &e;
  }
  for (int32_t s = first; s < last; s++) {
    // The edges that cross row s, ordered by x: those ending there leave, those starting there join.
    auto ends = [s](const PolygonEdge* e) { return e->end == s; };
    live = size_t(std::remove_if(active.begin(), active.begin() + ptrdiff_t(live), ends) - active.begin());
    for (; next < count && edges[next].start == s; next++) active[live++] = &edges[next];
    InsertionSort(active.data(), live, [](const PolygonEdge* a, const PolygonEdge* b) { return a->x.raw < b->x.raw; });
    uint8_t* row = target.pixels + size_t(s) * size_t(target.width);
    for (size_t i = 0; i + 1 < live; i += 2) {
      PolygonEdge& left = *active[i];
      PolygonEdge& right = *active[i + 1];
      if (left.x.raw < right.x.raw) {
        int64_t l = std::max<int64_t>(left.x.Floor(), 0);
        int64_t r = std::min<int64_t>(right.x.Floor(), target.width - 1);
        if (l < r) RunSpan(row, l, r - 1, op, {});
      }
      left.x += left.step;
      right.x += right.step;
    }
  }
}

}  // namespace

void fill_Polygon(Bitmap& target, std::span<const FillPoint> corners, int32_t mode) {
  if (corners.empty() || corners.size() > fill_MaxCorners) return;
  auto [low, high] = std::minmax_element(corners.begin(), corners.end(),
                                         [](const FillPoint& a, const FillPoint& b) { return a.y < b.y; });
  int32_t ymin = low->y, ymax = high->y;
  if (ymin >= target.height || ymax < 0) return;
  EdgeTable edges;
  size_t count = BuildEdges(corners, edges);
  int32_t first = std::max(ymin, 0), last = std::min(ymax, target.height);
  if (mode == 0)
    WalkPolygonRows(target, edges, count, first, last, Fill{255});
  else
    WalkPolygonRows(target, edges, count, first, last, HalveSum{uint32_t(mode) & 0x1ff});
}

// ---- Anti-aliased lines -----------------------------------------------------------------------
// Wu's walk, one for fill_Line and the vector animations' line: a steep line exchanges x and y of
// both ends first (so the gradient is always the shallow slope), the ends are ordered along the
// major axis, each end puts a pixel pair weighted by how much of its column the line covers, and
// the columns between put a pair each as the minor coordinate steps by the gradient. What differs
// is the pixel operation: how a pair's coverage becomes the amounts added (FillerCoverage and
// VectorCoverage below).

namespace {

// How far beyond the target fill_Line is walked: the walk steps through every column (or row)
// from its first end, so this bounds its cost; a line reaching further is cut at the band.
constexpr double kLineBand = 32768;
// The vector animations' line is drawn only while floats hold every integer of its coordinates.
constexpr float kVectorLineLimit = 16777216.f;  // 2^24

// Cuts the segment to the box along its own direction (Cohen-Sutherland, in double): an end
// outside is moved onto the boundary it crosses, found from the other end, so that an
// axis-parallel line keeps its other coordinate exactly however far away its ends were. False
// when nothing of it lies inside.
struct Box {
  double xmin, xmax, ymin, ymax;
  int Outcode(double x, double y) const {
    return (x < xmin ? 1 : x > xmax ? 2 : 0) | (y < ymin ? 4 : y > ymax ? 8 : 0);
  }
};

bool CutToBox(float& x0, float& y0, float& x1, float& y1, const Box& box) {
  double ax = x0, ay = y0, bx = x1, by = y1;
  int ca = box.Outcode(ax, ay), cb = box.Outcode(bx, by);
  // Two moves an end; rounding may ask for one more.
  for (int round = 0; round < 6; round++) {
    if (!(ca | cb)) {
      x0 = float(ax), y0 = float(ay), x1 = float(bx), y1 = float(by);
      return true;
    }
    if (ca & cb) return false;
    bool first = ca != 0;
    int code = first ? ca : cb;
    double& x = first ? ax : bx;
    double& y = first ? ay : by;
    double ox = first ? bx : ax, oy = first ? by : ay;
    if (code & 12) {
      double edge = (code & 8) ? box.ymax : box.ymin;
      x = ox + (x - ox) * (edge - oy) / (y - oy);
      y = edge;
    } else {
      double edge = (code & 2) ? box.xmax : box.xmin;
      y = oy + (y - oy) * (edge - ox) / (x - ox);
      x = edge;
    }
    (first ? ca : cb) = box.Outcode(x, y);
  }
  return false;
}

// The amounts a pixel pair gains: the pixel at the line's row (trunc of its minor coordinate) and
// the one after it.
struct PairAmounts {
  int64_t upper, lower;
};

// Both lines add trunc(intensity x share of the pixel), share = (1 - f) x gap and f x gap, with f
// the fraction of the minor coordinate y past its row and gap the share of the column covered (1
// between the ends). They form them in a different order of float operations, which rounds to
// different amounts now and then, and each line keeps its own pictures:
// fill_Line weighs first, intensity x ((1 - y + row) x gap), and bounds the product to +-2^30
// (beyond, the pixel saturates either way; the bound keeps the conversion defined).
struct FillerCoverage {
  float intensity;
  int64_t Amount(float weight) const { return int64_t(std::clamp(intensity * weight, -1073741824.f, 1073741824.f)); }
  PairAmounts operator()(float y, int64_t row, float gap) const {
    return {Amount((1 - y + float(row)) * gap), Amount((y - float(row)) * gap)};
  }
};

// The vector animations' line multiplies the intensity in first, (intensity x (1 - f)) x gap, and
// converts as num_Trunc does (a product beyond the 32-bit range is INT32_MIN: the pixel goes to 0).
struct VectorCoverage {
  float intensity;
  PairAmounts operator()(float y, int64_t row, float gap) const {
    float below = y - float(row);
    return {num_Trunc(intensity * (1 - below) * gap), num_Trunc(intensity * below * gap)};
  }
};

// The pixels of a line walk: (major, minor) is column and row, or row and column on a steep line.
// Pixels outside the target are skipped; sums clamp to 0-255.
template <bool Steep>
struct LinePixels {
  uint8_t* pixels;
  int64_t width, height;

  int64_t MajorLimit() const { return Steep ? height : width; }
  void Add(int64_t major, int64_t minor, int64_t amount) const {
    int64_t x = Steep ? minor : major, y = Steep ? major : minor;
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    uint8_t& p = pixels[y * width + x];
    p = uint8_t(std::clamp<int64_t>(p + amount, 0, 255));
  }
};

struct LineEnd {
  int64_t x;  // the end's column along the major axis
  float y;    // the line's minor coordinate there
  float gap;  // how much of the end's column the line covers
};

LineEnd EndOf(float x, float y, float gradient) {
  float xe = float(double(x) + 0.5);
  LineEnd e;
  e.x = int64_t(xe);
  e.y = y + gradient * (float(e.x) - x);
  e.gap = float(e.x + 1) - xe;
  return e;
}

template <bool Steep, class Coverage>
void PlotPair(const LinePixels<Steep>& pixels, const Coverage& cover, int64_t major, float y, float gap) {
  auto row = int64_t(y);
  PairAmounts amounts = cover(y, row, gap);
  pixels.Add(major, row, amounts.upper);
  pixels.Add(major, row + 1, amounts.lower);
}

// The walk of a line whose ends are ordered along its major axis (x0 < x1). A line whose columns
// all lie beside the target puts nothing. Between the ends the minor coordinate is a running float
// sum, so the columns before the target are stepped one by one too; the walk ends at the
// target's far edge.
template <bool Steep, class Coverage>
void WalkLine(const LinePixels<Steep>& pixels, const Coverage& cover, float x0, float y0, float x1, float y1,
              float gradient) {
  LineEnd first = EndOf(x0, y0, gradient), second = EndOf(x1, y1, gradient);
  int64_t limit = pixels.MajorLimit();
  if (second.x < 0 || first.x >= limit) return;
  PlotPair(pixels, cover, first.x, first.y, first.gap);
  PlotPair(pixels, cover, second.x, second.y, second.gap);
  float yy = first.y + gradient;
  int64_t x = first.x + 1;
  for (int64_t before = std::min<int64_t>(second.x, 0); x < before; x++) yy += gradient;
  for (int64_t end = std::min(second.x, limit); x < end; x++) {
    PlotPair(pixels, cover, x, yy, 1.0f);
    yy += gradient;
  }
}

// A line on a pixel array of width x height > 0: coincident ends draw nothing.
template <class Coverage>
void DrawLine(uint8_t* pixels, int64_t width, int64_t height, const Coverage& cover, float x0, float y0, float x1,
              float y1) {
  bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  float dx = x1 - x0, dy = y1 - y0;
  if (dx == 0) return;  // then dy is 0 too
  float gradient = dy / dx;
  if (steep)
    WalkLine(LinePixels<true>{pixels, width, height}, cover, x0, y0, x1, y1, gradient);
  else
    WalkLine(LinePixels<false>{pixels, width, height}, cover, x0, y0, x1, y1, gradient);
}

bool VectorDrawable(float v) { return std::fabs(v) <= kVectorLineLimit; }  // false for not-a-number too

}  // namespace

void fill_Line(const FillCorner& a, const FillCorner& b, int32_t intensity) {
  const RenderTarget& t = target;
  float x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
  if (!Drawable(t) || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  Box band{-kLineBand, t.width + kLineBand, -kLineBand, t.height + kLineBand};
  bool inside = !band.Outcode(x0, y0) && !band.Outcode(x1, y1);
  if (!inside && !CutToBox(x0, y0, x1, y1, band)) return;
  DrawLine(t.pixels, t.width, t.height, FillerCoverage{float(intensity)}, x0, y0, x1, y1);
}

void fill_VectorLine(Bitmap& target, float x1, float y1, float x2, float y2, int32_t intensity) {
  if (!VectorDrawable(x1) || !VectorDrawable(y1) || !VectorDrawable(x2) || !VectorDrawable(y2)) return;
  if (!target.pixels || target.width <= 0 || target.height <= 0) return;
  DrawLine(target.pixels, target.width, target.height, VectorCoverage{float(intensity)}, x1, y1, x2, y2);
}

void fill_Outline(Bitmap& target, FillPoint from, FillPoint to, int32_t intensity) {
  if (from.x == to.x && from.y == to.y) return;
  auto dx = double(to.x - from.x), dy = double(to.y - from.y);
  auto length = float(std::sqrt(dx * dx + dy * dy));
  float f = float(dx) / length, g = float(dy) / length;  // the unit direction; (g, -f) is a normal
  float x1 = float(from.x), y1 = float(from.y), x2 = float(to.x), y2 = float(to.y);
  fill_VectorLine(target, x1, y1, x2, y2, intensity);
  fill_VectorLine(target, x1 + g, y1 - f, x2 + g, y2 - f, intensity);
  fill_VectorLine(target, x1 - g, y1 + f, x2 - g, y2 + f, intensity);
}

// ---- Disc and ellipse -------------------------------------------------------------------------

namespace {

constexpr int32_t kRadiusLimit = 65536;
constexpr float kCentreLimit = 1073741824.f;  // 2^30: centre plus radius still fits 32 bits

bool CentreFits(const FillCorner& c) {
  return std::fabs(c.x) < kCentreLimit && std::fabs(c.y) < kCentreLimit;  // false for not-a-number too
}

// Adds the colour to columns from..to of one row, clipped to the target.
void AddRow(const RenderTarget& t, int64_t y, int64_t from, int64_t to, uint8_t colour) {
  if (y < 0 || y >= t.height) return;
  from = std::max<int64_t>(from, 0);
  to = std::min<int64_t>(to, t.width - 1);
  if (from <= to) RunSpan(Row(t, y), from, to, AddColour{colour}, {});
}

// Row centre + dy from column centre - dx to centre + dx, each truncated from the float sum.
void AddCentredRow(const RenderTarget& t, const FillCorner& c, int64_t dy, int64_t dx, uint8_t colour) {
  AddRow(t, int64_t(c.y + float(dy)), int64_t(c.x - float(dx)), int64_t(c.x + float(dx)), colour);
}

}  // namespace

void fill_Dot(const FillCorner& centre, float r, int32_t colour) {
  const RenderTarget& t = target;
  if (!Drawable(t) || r == 0 || !CentreFits(centre)) return;
  float radius = (400 - centre.depth) / r;
  if (!(radius >= 1)) return;  // trunc gives 0 or less (or it is not a number)
  int32_t x = radius >= float(kRadiusLimit) ? kRadiusLimit : int32_t(radius);
  uint8_t c = uint8_t(colour);
  // Midpoint circle; the four spans overlap and every repetition adds again.
  int32_t i = 0, d = 1 - x, e3 = 3, e2 = 2 * x - 2;
  while (i < x) {
    AddCentredRow(t, centre, x, i, c);
    AddCentredRow(t, centre, -x, i, c);
    AddCentredRow(t, centre, i, x, c);
    AddCentredRow(t, centre, -i, x, c);
    if (d >= 0) {
      d -= e2;
      e2 -= 2;
      x--;
    }
    d += e3;
    e3 += 2;
    i++;
  }
}

void fill_Ellipse(const FillCorner& centre, int32_t rx, int32_t ry, int32_t colour) {
  const RenderTarget& t = target;
  if (!Drawable(t) || !CentreFits(centre)) return;
  int64_t a = std::clamp(rx, -kRadiusLimit, kRadiusLimit), b = std::clamp(ry, -kRadiusLimit, kRadiusLimit);
  uint8_t c = uint8_t(colour);
  // An ellipse wholly beside the target draws nothing: skip the walk of its rows (up to the limit).
  double left = double(centre.x) - double(std::abs(a)) - 1, right = double(centre.x) + double(std::abs(a)) + 1;
  double top = double(centre.y) - double(std::abs(b)) - 1, bottom = double(centre.y) + double(std::abs(b)) + 1;
  if (right < 0 || bottom < 0 || left >= t.width || top >= t.height) return;
  // Midpoint ellipse in integers (64 bits hold every term for radii up to the limit). Region 1
  // steps x and draws a row pair each time y is about to move; region 2 steps y, one row each.
  int64_t a2 = a * a, b2 = b * b;
  int64_t x = 0, y = b, px = 0, py = 2 * a2 * b, d = b2 - a2 * b + a2 / 4;
  while (px < py) {
    if (d >= 0) {
      AddCentredRow(t, centre, y, x, c);
      AddCentredRow(t, centre, -y, x, c);
      y--;
      py -= 2 * a2;
      d -= py;
    }
    x++;
    px += 2 * b2;
    d += b2 + px;
  }
  d += (3 * (a2 - b2) / 2 - (px + py)) / 2;
  while (y >= 0) {
    AddCentredRow(t, centre, y, x, c);
    if (y != 0) AddCentredRow(t, centre, -y, x, c);
    if (d <= 0) {
      x++;
      px += 2 * b2;
      d += px;
    }
    py -= 2 * a2;
    d += a2 - py;
    y--;
  }
}
