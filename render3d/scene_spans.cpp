// Sections: pixel operations; the span walker; edge chains and rows; filling a polygon.
#include "render3d/scene_spans.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include "core/fixed.h"
#include "platform/bitmap.h"

namespace {

constexpr int32_t kRun = 16;        // pixels between two exact lightmap positions
constexpr float kMaxScreen = 32767;  // screen positions beyond this do not fit 16.16

// ---- Pixel operations --------------------------------------------------------------------------
// Put writes one visible pixel; kMapped says whether it needs the lightmap position.

struct FlatColour {
  static constexpr bool kMapped = false;
  uint8_t colour;
  void Put(uint8_t& pixel, Fixed16, Fixed16) const { pixel = colour; }
};

struct DepthOnly {
  static constexpr bool kMapped = false;
  void Put(uint8_t&, Fixed16, Fixed16) const {}
};

// The column wraps round the lightmap's width; rows beyond the picture repeat its first or last.
struct LightmapTexel {
  static constexpr bool kMapped = true;
  const uint8_t* texels;
  int32_t widthShift, columnMask, lastRow;

  explicit LightmapTexel(const Bitmap& lightmap)
      : texels(lightmap.pixels),
        widthShift(std::countr_zero(uint32_t(lightmap.width))),
        columnMask(lightmap.width - 1),
        lastRow(lightmap.height - 1) {}
  void Put(uint8_t& pixel, Fixed16 u, Fixed16 v) const {
    int32_t row = std::clamp(v.Floor(), 0, lastRow);
    pixel = texels[(row << widthShift) + (u.Floor() & columnMask)];
  }
};

// ---- The span walker ---------------------------------------------------------------------------
// A span goes in runs of 16 pixels. Within a run the depth of pixel i is q + i qdx from the run's
// exact start, and the lightmap position steps linearly between the exact positions at the run's
// two ends: the one division per run happens there.

struct Run {
  float q, qdx;
  Fixed16 u, du, v, dv;
};

template <class Op>
void DrawRun(const Op& op, uint8_t* pixels, float* depth, int32_t count, Run run) {
  for (int32_t i = 0; i < count; i++) {
    float q = run.q + float(i) * run.qdx;
    if (q < depth[i]) {
      depth[i] = q;
      op.Put(pixels[i], run.u, run.v);
    }
    run.u += run.du;
    run.v += run.dv;
  }
}

struct TexelPosition {
  Fixed16 u, v;
};

// u.q and v.q divided by q: the lightmap position in 16.16 texels.
TexelPosition Exact(float uq, float vq, float q) {
  float scale = 65536.0f / q;
  return {Fixed16::Saturated(uq * scale), Fixed16::Saturated(vq * scale)};
}

// The step that goes from `from` to `to` in count pixels, rounded toward zero.
Fixed16 StepOf(Fixed16 from, Fixed16 to, int32_t count) {
  return {int32_t((int64_t(to.raw) - int64_t(from.raw)) / count)};
}

float At(const ScreenGradient& g, float dx, float dy) { return g.at + g.dx * dx + g.dy * dy; }

template <class Op>
void DrawSpan(const Op& op, const ScreenPolygon& p, const DepthTarget& target, int32_t y, int32_t x, int32_t count) {
  size_t start = size_t(y) * size_t(target.width) + size_t(x);
  uint8_t* pixels = target.pixels + start;
  float* depth = target.depth + start;
  float dx = float(x) - p.x0, dy = float(y) - p.y0;
  float q = At(p.q, dx, dy);
  if constexpr (!Op::kMapped) {
    for (; count > 0; count -= kRun, pixels += kRun, depth += kRun, q += p.q.dx16)
      DrawRun(op, pixels, depth, std::min(count, kRun), {q, p.q.dx, {}, {}, {}, {}});
  } else {
    float uq = At(p.u, dx, dy), vq = At(p.v, dx, dy);
    TexelPosition from = Exact(uq, vq, q);
    for (; count > 0; count -= kRun, pixels += kRun, depth += kRun) {
      int32_t n = std::min(count, kRun);
      float qEnd, uqEnd, vqEnd;
      if (n == kRun) {
        qEnd = q + p.q.dx16, uqEnd = uq + p.u.dx16, vqEnd = vq + p.v.dx16;
      } else {
        qEnd = q + p.q.dx * float(n), uqEnd = uq + p.u.dx * float(n), vqEnd = vq + p.v.dx * float(n);
      }
      TexelPosition to = Exact(uqEnd, vqEnd, qEnd);
      DrawRun(op, pixels, depth, n, {q, p.q.dx, from.u, StepOf(from.u, to.u, n), from.v, StepOf(from.v, to.v, n)});
      q = qEnd, uq = uqEnd, vq = vqEnd, from = to;
    }
  }
}

// ---- Edge chains and rows ----------------------------------------------------------------------
// An edge covers the rows ceil(ya) .. ceil(yb) - 1 and holds its x at the first of them; edges
// without rows are left out. Screen positions within +-32767 keep every row's x within 16.16.

struct Edge {
  int32_t row, rows;
  Fixed16 x, slope;
};

class Chain {
 public:
  void Add(float xa, float ya, float xb, float yb) {
    float top = std::ceil(ya);
    int32_t rows = int32_t(std::ceil(yb)) - int32_t(top);
    if (rows < 1) return;
    float slope = (xb - xa) / (yb - ya);
    float x = xa + slope * (top - ya);
    edges_[size_t(count_++)] = {int32_t(top), rows, Fixed16::Wrapped(x * Fixed16::kOne),
                                Fixed16::Wrapped(slope * Fixed16::kOne)};
  }
  // The first row, or false for a chain without edges.
  bool Start(int32_t& row) {
    if (!Advance()) return false;
    row = edges_[0].row;
    return true;
  }
  // One row down; false once the chain is used up.
  bool Step() {
    x_ += slope_;
    return --rowsLeft_ > 0 || Advance();
  }
  int32_t Column() const { return x_.Floor(); }

 private:
  bool Advance() {
    if (next_ == count_) return false;
    const Edge& edge = edges_[size_t(next_++)];
    rowsLeft_ = edge.rows, x_ = edge.x, slope_ = edge.slope;
    return true;
  }
  std::array<Edge, spn_MaxVertices> edges_;
  int32_t count_ = 0, next_ = 0, rowsLeft_ = 0;
  Fixed16 x_, slope_;
};

// Row by row until a chain is used up; the two chains' columns, in either order, bound the span.
template <class Op>
void FillRows(const Op& op, const ScreenPolygon& p, Chain& a, Chain& b, const DepthTarget& target) {
  int32_t y, unused;
  if (!a.Start(y) || !b.Start(unused)) return;
  for (; y < target.height; y++) {
    if (y >= 0) {
      int32_t left = a.Column(), right = b.Column();
      if (left > right) std::swap(left, right);
      int32_t first = std::max(left + 1, 0), last = std::min(right, target.width - 1);
      if (first <= last) DrawSpan(op, p, target, y, first, last - first + 1);
    }
    if (!a.Step() || !b.Step()) return;
  }
}

}  // namespace

bool spn_DrawableWidth(int32_t width) { return width >= 16 && width <= 512 && std::has_single_bit(uint32_t(width)); }

void spn_Fill(const ScreenPolygon& p, const DepthTarget& target) {
  int32_t n = p.count;
  if (n < 3 || n > spn_MaxVertices) return;
  for (int32_t i = 0; i < n; i++)
    if (!(std::fabs(p.sx[size_t(i)]) <= kMaxScreen && std::fabs(p.sy[size_t(i)]) <= kMaxScreen)) return;
  int32_t top = 0, bottom = 0;
  for (int32_t i = 1; i < n; i++) {
    if (p.sy[size_t(i)] < p.sy[size_t(top)]) top = i;
    if (p.sy[size_t(i)] > p.sy[size_t(bottom)]) bottom = i;
  }
  if (std::ceil(p.sy[size_t(top)]) > std::ceil(p.sy[size_t(bottom)]) - 1) return;
  // One chain follows the vertex order from the top to the bottom vertex, the other goes backwards.
  Chain forward, backward;
  for (int32_t i = top, next; i != bottom; i = next) {
    next = (i + 1) % n;
    forward.Add(p.sx[size_t(i)], p.sy[size_t(i)], p.sx[size_t(next)], p.sy[size_t(next)]);
  }
  for (int32_t i = top, next; i != bottom; i = next) {
    next = (i + n - 1) % n;
    backward.Add(p.sx[size_t(i)], p.sy[size_t(i)], p.sx[size_t(next)], p.sy[size_t(next)]);
  }
  switch (p.fill) {
    case ScreenFill::kFlat:
      FillRows(FlatColour{p.colour}, p, forward, backward, target);
      break;
    case ScreenFill::kLightmap:
      if (p.lightmap && spn_DrawableWidth(p.lightmap->width) && p.lightmap->height > 0)
        FillRows(LightmapTexel(*p.lightmap), p, forward, backward, target);
      else
        FillRows(DepthOnly{}, p, forward, backward, target);
      break;
    case ScreenFill::kDepthOnly:
      FillRows(DepthOnly{}, p, forward, backward, target);
      break;
  }
}
