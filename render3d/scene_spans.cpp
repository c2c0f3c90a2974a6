// Sections: pixel operations; the span walker; edge chains and rows; filling a polygon.
#include "render3d/scene_spans.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include "core/fixed.h"
#include "platform/bitmap.h"
#include "render3d/scene_kernels.h"

namespace {

constexpr int32_t kRun = 16;        // pixels between two exact lightmap positions
constexpr float kMaxScreen = 32767;  // screen positions beyond this do not fit 16.16

// ---- Runs --------------------------------------------------------------------------------------
// A span goes in runs of 16 pixels. Within a run the depth of pixel i is q + i qdx from the run's
// start; the lightmap position steps linearly between the exact positions at the run's two ends.
// The scalar runs below are the reference that the vector kernels match bit for bit.

constexpr int32_t kJobRuns = 64;  // runs laid out at a time

// Every pixel in front of what the depth buffer holds: its depth goes into the buffer and
// put(pixel, u, v) draws it with its lightmap position.
template <class Put>
void DrawScalar(const SpanJob& job, Put put) {
  for (int32_t r = 0; r < job.runCount; r++) {
    const SpanRun& run = job.runs[r];
    float* depth = job.depth + kRun * r;
    Fixed16 u{run.u}, v{run.v};
    for (int32_t i = 0; i < run.count; i++, u += Fixed16{run.du}, v += Fixed16{run.dv}) {
      float q = run.q + float(i) * job.qdx;
      if (q < depth[i]) {
        depth[i] = q;
        put(job.pixels[kRun * r + i], u, v);
      }
    }
  }
}

// ---- Pixel operations --------------------------------------------------------------------------
// Each hands its runs to the processor's vector kernels where there are some, else to the scalar
// runs. kMapped says whether the pixels need their lightmap positions.

struct FlatColour {
  static constexpr bool kMapped = false;
  uint8_t colour;
  const SpanKernels* kernels;
  void Draw(const SpanJob& job) const {
    if (kernels) return kernels->flat(job, colour);
    DrawScalar(job, [this](uint8_t& pixel, Fixed16, Fixed16) { pixel = colour; });
  }
};

struct DepthOnly {
  static constexpr bool kMapped = false;
  const SpanKernels* kernels;
  void Draw(const SpanJob& job) const {
    if (kernels) return kernels->depth(job);
    DrawScalar(job, [](uint8_t&, Fixed16, Fixed16) {});
  }
};

// The column wraps round the lightmap's width; rows beyond the picture repeat its first or last.
struct LightmapTexel {
  static constexpr bool kMapped = true;
  SpanLightmap map;
  const SpanKernels* kernels;

  LightmapTexel(const Bitmap& lightmap, const SpanKernels* kernels)
      : map{lightmap.pixels, std::countr_zero(uint32_t(lightmap.width)), lightmap.width - 1, lightmap.height - 1,
            lightmap.width * lightmap.height},
        kernels(kernels) {}
  void Draw(const SpanJob& job) const {
    if (kernels) return kernels->lightmap(job, map);
    DrawScalar(job, [this](uint8_t& pixel, Fixed16 u, Fixed16 v) {
      int32_t row = std::clamp(v.Floor(), 0, map.lastRow);
      pixel = map.texels[(row << map.widthShift) + (u.Floor() & map.columnMask)];
    });
  }
};

// ---- The span walker ---------------------------------------------------------------------------
// The walker lays out the runs of up to kJobRuns at a time and steps q, u.q and v.q from one run
// end to the next (by their x-gradients times 16, or times the last run's length); a lightmapped
// run divides once, at its far end, for the exact lightmap position there.

struct TexelPosition {
  Fixed16 u, v;
};

// u.q and v.q divided by q: the lightmap position in 16.16 texels.
TexelPosition Exact(float uq, float vq, float q) {
  float scale = 65536.0f / q;
  return {Fixed16::Saturated(uq * scale), Fixed16::Saturated(vq * scale)};
}

// The step that goes from `from` to `to` in count pixels, rounded toward zero (a whole run divides
// by the constant, which needs no division instruction).
int32_t StepOf(Fixed16 from, Fixed16 to, int32_t count) {
  int64_t distance = int64_t(to.raw) - int64_t(from.raw);
  return int32_t(count == kRun ? distance / kRun : distance / count);
}

float At(const ScreenGradient& g, float dx, float dy) { return g.at + g.dx * dx + g.dy * dy; }

template <class Op>
void DrawSpan(const Op& op, const ScreenPolygon& p, const DepthTarget& target, int32_t y, int32_t x, int32_t count) {
  size_t start = size_t(y) * size_t(target.width) + size_t(x);
  float dx = float(x) - p.x0, dy = float(y) - p.y0;
  float q = At(p.q, dx, dy), uq = 0, vq = 0;
  TexelPosition from;
  if constexpr (Op::kMapped) {
    uq = At(p.u, dx, dy), vq = At(p.v, dx, dy);
    from = Exact(uq, vq, q);
  }
  std::array<SpanRun, kJobRuns> runs;
  SpanJob job{target.pixels + start, target.depth + start, p.q.dx, runs.data(), 0};
  for (; count > 0; count -= kRun) {
    int32_t n = std::min(count, kRun);
    SpanRun& run = runs[size_t(job.runCount++)];
    run = {q, 0, 0, 0, 0, n};
    float qEnd = q + p.q.dx16;
    if constexpr (Op::kMapped) {
      float uqEnd = uq + p.u.dx16, vqEnd = vq + p.v.dx16;
      if (n < kRun) qEnd = q + p.q.dx * float(n), uqEnd = uq + p.u.dx * float(n), vqEnd = vq + p.v.dx * float(n);
      TexelPosition to = Exact(uqEnd, vqEnd, qEnd);
      run.u = from.u.raw, run.du = StepOf(from.u, to.u, n);
      run.v = from.v.raw, run.dv = StepOf(from.v, to.v, n);
      uq = uqEnd, vq = vqEnd, from = to;
    }
    q = qEnd;
    if (job.runCount == kJobRuns) {
      op.Draw(job);
      job.pixels += kRun * kJobRuns, job.depth += kRun * kJobRuns, job.runCount = 0;
    }
  }
  if (job.runCount > 0) op.Draw(job);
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

// The span of row y, clipped to the target: pixels first .. last, none when first > last.
struct SpanExtent {
  int32_t first, last;
};

SpanExtent Extent(const Chain& a, const Chain& b, const DepthTarget& target) {
  int32_t left = a.Column(), right = b.Column();
  if (left > right) std::swap(left, right);
  return {std::max(left + 1, 0), std::min(right, target.width - 1)};
}

// The depth buffer is larger than the processor's nearest caches, and the next row of a polygon
// lies a row further on: its depths are fetched while this row is drawn.
void PrefetchDepths(const DepthTarget& target, int32_t y, SpanExtent span) {
  constexpr int32_t kLine = 16;  // depths a cache line
  if (y < 0 || y >= target.height || span.first > span.last) return;
  const float* row = target.depth + size_t(y) * size_t(target.width);
  for (int32_t x = span.first; x <= span.last + kLine - 1 && x < target.width; x += kLine) __builtin_prefetch(row + x, 1);
}

// Row by row until a chain is used up; the two chains' columns, in either order, bound the span.
template <class Op>
void FillRows(const Op& op, const ScreenPolygon& p, Chain& a, Chain& b, const DepthTarget& target) {
  int32_t y, unused;
  if (!a.Start(y) || !b.Start(unused)) return;
  SpanExtent span = Extent(a, b, target);
  for (; y < target.height; y++) {
    bool more = a.Step() && b.Step();
    SpanExtent next = more ? Extent(a, b, target) : SpanExtent{0, -1};
    PrefetchDepths(target, y + 1, next);
    if (y >= 0 && span.first <= span.last) DrawSpan(op, p, target, y, span.first, span.last - span.first + 1);
    if (!more) return;
    span = next;
  }
}

}  // namespace

bool spn_DrawableWidth(int32_t width) { return width >= 16 && width <= 512 && std::has_single_bit(uint32_t(width)); }

void spn_Fill(const ScreenPolygon& p, const DepthTarget& target) { spn_Fill(p, target, spn_Kernels()); }

void spn_Fill(const ScreenPolygon& p, const DepthTarget& target, const SpanKernels* kernels) {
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
      FillRows(FlatColour{p.colour, kernels}, p, forward, backward, target);
      break;
    case ScreenFill::kLightmap:
      if (p.lightmap && spn_DrawableWidth(p.lightmap->width) && p.lightmap->height > 0)
        FillRows(LightmapTexel(*p.lightmap, kernels), p, forward, backward, target);
      else
        FillRows(DepthOnly{kernels}, p, forward, backward, target);
      break;
    case ScreenFill::kDepthOnly:
      FillRows(DepthOnly{kernels}, p, forward, backward, target);
      break;
  }
}
