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
using SeenMasks = std::array<uint16_t, kJobRuns>;

// Writes the depth of the pixels in front of what the buffer holds; bit i of seen[r] marks pixel i
// of run r as one of them.
void TestDepthScalar(const SpanJob& job, uint16_t* seen) {
  for (int32_t r = 0; r < job.runCount; r++) {
    const SpanRun& run = job.runs[r];
    float* depth = job.depth + kRun * r;
    unsigned mask = 0;
    for (int32_t i = 0; i < run.count; i++) {
      float q = run.q + float(i) * job.qdx;
      if (q < depth[i]) {
        depth[i] = q;
        mask |= 1u << i;
      }
    }
    seen[r] = uint16_t(mask);
  }
}

// put(pixel, u, v) for every seen pixel, with its lightmap position.
template <class Put>
void PutSeenScalar(const SpanJob& job, const uint16_t* seen, Put put) {
  for (int32_t r = 0; r < job.runCount; r++) {
    if (!seen[r]) continue;
    const SpanRun& run = job.runs[r];
    Fixed16 u{run.u}, v{run.v};
    for (int32_t i = 0; i < run.count; i++, u += Fixed16{run.du}, v += Fixed16{run.dv})
      if (seen[r] >> i & 1) put(job.pixels[kRun * r + i], u, v);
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
    SeenMasks seen;
    TestDepthScalar(job, seen.data());
    PutSeenScalar(job, seen.data(), [this](uint8_t& pixel, Fixed16, Fixed16) { pixel = colour; });
  }
};

struct DepthOnly {
  static constexpr bool kMapped = false;
  const SpanKernels* kernels;
  void Draw(const SpanJob& job) const {
    SeenMasks seen;
    kernels ? kernels->depth(job, seen.data()) : TestDepthScalar(job, seen.data());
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
  void TestDepth(const SpanJob& job, uint16_t* seen) const {
    kernels ? kernels->depth(job, seen) : TestDepthScalar(job, seen);
  }
  void DrawSeen(const SpanJob& job, const uint16_t* seen) const {
    if (kernels) return kernels->lightmap(job, map, seen);
    PutSeenScalar(job, seen, [this](uint8_t& pixel, Fixed16 u, Fixed16 v) {
      int32_t row = std::clamp(v.Floor(), 0, map.lastRow);
      pixel = map.texels[(row << map.widthShift) + (u.Floor() & map.columnMask)];
    });
  }
};

// ---- The span walker ---------------------------------------------------------------------------
// The walker lays out the runs of up to kJobRuns at a time and steps the depth from one run to the
// next by its x-gradient times 16. A lightmapped span goes in two passes: the depth test first,
// then the texels of the runs that have a pixel in front, which alone need the exact lightmap
// positions at their two ends (the one division per 16 pixels).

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

// A run end of a lightmapped span: q, u.q and v.q there, stepped from the end before (by 16
// pixels, or by the last run's length), and the exact position once a run needs it.
struct RunEnd {
  float q = 0, uq = 0, vq = 0;
  bool known = false;
  TexelPosition exact;
  const TexelPosition& Position() {
    if (!known) exact = Exact(uq, vq, q), known = true;
    return exact;
  }
};

template <class Op>
void DrawFlatSpan(const Op& op, const ScreenPolygon& p, SpanJob& job, std::array<SpanRun, kJobRuns>& runs, float q,
                  int32_t count) {
  for (; count > 0; count -= kRun, q += p.q.dx16) {
    runs[size_t(job.runCount++)] = {q, 0, 0, 0, 0, std::min(count, kRun)};
    if (job.runCount == kJobRuns) {
      op.Draw(job);
      job.pixels += kRun * kJobRuns, job.depth += kRun * kJobRuns, job.runCount = 0;
    }
  }
  if (job.runCount > 0) op.Draw(job);
}

void DrawMappedSpan(const LightmapTexel& op, const ScreenPolygon& p, SpanJob& job, RunEnd start, int32_t count,
                    std::array<SpanRun, kJobRuns>& runs) {
  std::array<RunEnd, kJobRuns + 1> ends;
  ends[0] = start;
  SeenMasks seen;
  while (count > 0) {
    for (job.runCount = 0; count > 0 && job.runCount < kJobRuns; count -= kRun) {
      int32_t n = std::min(count, kRun);
      const RunEnd& from = ends[size_t(job.runCount)];
      RunEnd& to = ends[size_t(job.runCount) + 1];
      if (n == kRun)
        to = {from.q + p.q.dx16, from.uq + p.u.dx16, from.vq + p.v.dx16, false, {}};
      else
        to = {from.q + p.q.dx * float(n), from.uq + p.u.dx * float(n), from.vq + p.v.dx * float(n), false, {}};
      runs[size_t(job.runCount++)] = {from.q, 0, 0, 0, 0, n};
    }
    op.TestDepth(job, seen.data());
    for (int32_t r = 0; r < job.runCount; r++) {
      if (!seen[size_t(r)]) continue;
      SpanRun& run = runs[size_t(r)];
      TexelPosition from = ends[size_t(r)].Position(), to = ends[size_t(r) + 1].Position();
      run.u = from.u.raw, run.du = StepOf(from.u, to.u, run.count);
      run.v = from.v.raw, run.dv = StepOf(from.v, to.v, run.count);
    }
    op.DrawSeen(job, seen.data());
    ends[0] = ends[size_t(job.runCount)];
    job.pixels += kRun * job.runCount, job.depth += kRun * job.runCount;
  }
}

template <class Op>
void DrawSpan(const Op& op, const ScreenPolygon& p, const DepthTarget& target, int32_t y, int32_t x, int32_t count) {
  size_t start = size_t(y) * size_t(target.width) + size_t(x);
  float dx = float(x) - p.x0, dy = float(y) - p.y0;
  std::array<SpanRun, kJobRuns> runs;
  SpanJob job{target.pixels + start, target.depth + start, p.q.dx, runs.data(), 0};
  if constexpr (Op::kMapped)
    DrawMappedSpan(op, p, job, {At(p.q, dx, dy), At(p.u, dx, dy), At(p.v, dx, dy), false, {}}, count, runs);
  else
    DrawFlatSpan(op, p, job, runs, At(p.q, dx, dy), count);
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
