// Sections: the polygon filler (edge table, span operations, scanline walk); the line; the outline.
#include "plugins/image/vector2d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/numbers.h"
#include "platform/bitmap.h"

namespace {

// ---- The polygon filler ----------------------------------------------------------------------

// 16.16 fixed point in 64 bits: an edge's x and its change per row. Within 32-bit 16.16 it holds
// exactly what 32-bit arithmetic would; beyond, it goes on without overflowing.
struct Edge16 {
  static constexpr int kFractionBits = 16;
  static constexpr int64_t kOne = int64_t(1) << kFractionBits;
  int64_t raw = 0;

  // A column's pixel centre.
  static constexpr Edge16 Centre(int64_t column) { return {column * kOne + kOne / 2}; }
  // The change per row from one column to another over rows > 0, truncated toward zero.
  static constexpr Edge16 Slope(int64_t from, int64_t to, int64_t rows) { return {(to - from) * kOne / rows}; }
  // The column, rounded toward minus infinity (an arithmetic shift).
  constexpr int64_t Column() const { return raw >> kFractionBits; }
};
static_assert(Edge16::Centre(-3).Column() == -3 && Edge16::Slope(0, -1, 2).raw == -32768);

struct Edge {
  Edge16 x;      // at the current row
  Edge16 step;   // per row
  int32_t start;  // the first row it covers (its upper end's y)
  int32_t end;    // the row below the last one it covers (its lower end's y)
};

using EdgeTable = std::array<Edge, v2d_MaxCorners>;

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
size_t BuildEdges(std::span<const v2d_Point> corners, EdgeTable& edges) {
  size_t count = 0;
  for (size_t i = 0; i < corners.size(); i++) {
    v2d_Point top = corners[i], bottom = corners[(i + 1) % corners.size()];
    if (top.y == bottom.y) continue;
    if (top.y > bottom.y) std::swap(top, bottom);
    edges[count++] = {Edge16::Centre(top.x), Edge16::Slope(top.x, bottom.x, bottom.y - top.y), top.y, bottom.y};
  }
  InsertionSort(edges.data(), count, [](const Edge& a, const Edge& b) { return a.start < b.start; });
  return count;
}

// The pixel operations of a span.
struct SetFull {
  uint8_t operator()(uint8_t) const { return 255; }
};
// (p + v) >> 1 keeps bits 1-8 of the sum, which depend only on the low 9 bits of v.
struct Blend {
  uint32_t low;
  explicit Blend(int32_t v) : low(uint32_t(v) & 0x1ff) {}
  uint8_t operator()(uint8_t p) const { return uint8_t((p + low) >> 1); }
};

template <class Op>
void Span(uint8_t* row, int32_t left, int32_t right, Op op) {
  for (int32_t x = left; x < right; x++) row[x] = op(row[x]);
}

// Walks the rows first .. last - 1 (all inside the bitmap) and fills between the pairs of edges
// that cross each one. Edges that begin above the first row start there, advanced by the rows
// they have passed: advancing adds the step once a row, so the jump gives the same x.
template <class Op>
void WalkRows(Bitmap& target, EdgeTable& edges, size_t count, int32_t first, int32_t last, Op op) {
  std::array<Edge*, v2d_MaxCorners> active;
  size_t live = 0, next = 0;
  for (; next < count && edges[next].start < first; next++) {
    Edge& e = edges[next];
    if (e.end <= first) continue;
    e.x.raw += int64_t(first - e.start) * e.step.raw;
    active[live++] = &e;
  }
  for (int32_t s = first; s < last; s++) {
    live = size_t(std::remove_if(active.begin(), active.begin() + ptrdiff_t(live), [s](Edge* e) { return e->end == s; }) -
                  active.begin());
    for (; next < count && edges[next].start == s; next++) active[live++] = &edges[next];
    InsertionSort(active.data(), live, [](const Edge* a, const Edge* b) { return a->x.raw < b->x.raw; });
    uint8_t* row = target.pixels + size_t(s) * size_t(target.width);
    for (size_t i = 0; i + 1 < live; i += 2) {
      Edge& left = *active[i];
      Edge& right = *active[i + 1];
      if (left.x.raw < right.x.raw) {
        // Column W - 1 is left out of a span that runs past the right edge.
        int64_t l = std::max<int64_t>(left.x.Column(), 0);
        int64_t r = right.x.Column();
        if (r >= target.width) r = target.width - 1;
        if (l < r) Span(row, int32_t(l), int32_t(r), op);
      }
      left.x.raw += left.step.raw;
      right.x.raw += right.step.raw;
    }
  }
}

// ---- The line --------------------------------------------------------------------------------

constexpr float kLineLimit = 16777216.f;  // 2^24

// Adds amounts to the pixels of a line; a and b are the column and row, or the row and column of a
// steep line. Pixels outside the bitmap are skipped; sums saturate at 0 and 255.
template <bool Steep>
struct LinePlotter {
  Bitmap& target;
  void Add(int32_t a, int32_t b, int32_t amount) const {
    int32_t x = Steep ? b : a, y = Steep ? a : b;
    if (x < 0 || y < 0 || x >= target.width || y >= target.height) return;
    uint8_t& p = target.at(x, y);
    p = uint8_t(std::clamp<int64_t>(int64_t(p) + amount, 0, 255));
  }
  // One end: the pixel pair at the column nearest (x, y), weighted by how much of it the line covers.
  // Returns the line's height at that column.
  float End(float x, float y, float gradient, float intensity, int32_t& column) const {
    float xe = x + 0.5f;
    column = num_Trunc(xe);
    float ye = y + gradient * (float(column) - x);
    int32_t row = num_Trunc(ye);
    float gap = float(column + 1) - xe;
    float below = ye - float(row);
    Add(column, row, num_Trunc(intensity * (1 - below) * gap));
    Add(column, row + 1, num_Trunc(intensity * below * gap));
    return ye;
  }
};

// Wu's walk over the columns of a line with x1 < x2 (in its own axes): the ends, then the columns
// between, the height stepping by the gradient from the first end. Columns before the bitmap's
// near edge only step the height (so that later ones see the same sums); the walk stops at its far
// edge.
template <bool Steep>
void WalkLine(Bitmap& target, float x1, float y1, float x2, float y2, float gradient, float weight, int32_t limit) {
  LinePlotter<Steep> plot{target};
  int32_t first = 0, last = 0;
  float intery = plot.End(x1, y1, gradient, weight, first) + gradient;
  plot.End(x2, y2, gradient, weight, last);
  int32_t stop = std::min(last, limit);
  int32_t a = first + 1;
  for (int32_t hidden = std::min(stop, 0); a < hidden; a++) intery += gradient;
  for (; a < stop; a++) {
    int32_t b = num_Trunc(intery);
    float below = intery - float(b);
    plot.Add(a, b, num_Trunc(weight * (1 - below)));
    plot.Add(a, b + 1, num_Trunc(weight * below));
    intery += gradient;
  }
}

bool Drawable(float v) { return std::fabs(v) <= kLineLimit; }  // false for not-a-number too

}  // namespace

void v2d_FillPolygon(Bitmap& target, std::span<const v2d_Point> corners, int32_t mode) {
  if (corners.empty() || corners.size() > v2d_MaxCorners) return;
  auto [low, high] = std::minmax_element(corners.begin(), corners.end(),
                                         [](const v2d_Point& a, const v2d_Point& b) { return a.y < b.y; });
  int32_t ymin = low->y, ymax = high->y;
  if (ymin >= target.height || ymax < 0) return;
  EdgeTable edges;
  size_t count = BuildEdges(corners, edges);
  int32_t first = std::max(ymin, 0), last = std::min(ymax, target.height);
  if (mode == 0) WalkRows(target, edges, count, first, last, SetFull{});
  else WalkRows(target, edges, count, first, last, Blend(mode));
}

void v2d_Line(Bitmap& target, float x1, float y1, float x2, float y2, int32_t intensity) {
  if (!Drawable(x1) || !Drawable(y1) || !Drawable(x2) || !Drawable(y2)) return;
  // A steep line walks its rows: x and y trade places, and the gradient is the shallow slope.
  bool steep = std::fabs(y2 - y1) > std::fabs(x2 - x1);
  if (steep) std::swap(x1, y1), std::swap(x2, y2);
  if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
  float dx = x2 - x1, dy = y2 - y1;
  if (dx == 0) return;  // then dy is 0 too: no length
  // The line covers the columns of its ends and those between: none of them inside, nothing drawn.
  int32_t limit = steep ? target.height : target.width;
  if (num_Trunc(x2 + 0.5f) < 0 || num_Trunc(x1 + 0.5f) >= limit) return;
  float gradient = dy / dx;
  if (steep) WalkLine<true>(target, x1, y1, x2, y2, gradient, float(intensity), limit);
  else WalkLine<false>(target, x1, y1, x2, y2, gradient, float(intensity), limit);
}

void v2d_Outline(Bitmap& target, v2d_Point from, v2d_Point to, int32_t intensity) {
  if (from.x == to.x && from.y == to.y) return;
  auto dx = double(to.x - from.x), dy = double(to.y - from.y);
  auto length = float(std::sqrt(dx * dx + dy * dy));
  float f = float(dx) / length, g = float(dy) / length;  // the unit direction; (g, -f) is a normal
  float x1 = float(from.x), y1 = float(from.y), x2 = float(to.x), y2 = float(to.y);
  v2d_Line(target, x1, y1, x2, y2, intensity);
  v2d_Line(target, x1 + g, y1 - f, x2 + g, y2 - f, intensity);
  v2d_Line(target, x1 - g, y1 + f, x2 - g, y2 + f, intensity);
}
