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

constexpr int32_t kJobRuns = 256;  // runs laid out at a time, of one polygon's spans

// Every pixel in front of what the depth buffer holds: its depth goes into the buffer and
// put(pixel, u, v) draws it with its lightmap position (0 without a mapping).
template <class Put>
void DrawScalar(const SpanJob& job, const SpanMapping* mapping, Put put) {
  for (int32_t r = 0; r < job.runCount; r++) {
    const SpanRun& run = job.runs[r];
    float* depth = job.depth + run.at;
    Fixed16 u, v, du, dv;
    if (mapping) u = {mapping->u[r]}, v = {mapping->v[r]}, du = {mapping->du[r]}, dv = {mapping->dv[r]};
    for (int32_t i = 0; i < run.count; i++, u += du, v += dv) {
      float q = run.q + float(i) * job.qdx;
      if (q < depth[i]) {
        depth[i] = q;
        put(job.pixels[run.at + i], u, v);
      }
    }
  }
}

// u.q and v.q divided by q: the exact lightmap position, in 16.16 texels, at end k.
struct TexelPosition {
  int32_t u, v;
};
TexelPosition Exact(const SpanEnds& ends, int32_t k) {
  float scale = 65536.0f / ends.q[k];
  return {Fixed16::Saturated(ends.uq[k] * scale).raw, Fixed16::Saturated(ends.vq[k] * scale).raw};
}

// The step that goes from `from` to `to` in a whole run, rounded toward zero: the division by the
// constant needs no division instruction.
int32_t WholeRunStep(int32_t from, int32_t to) { return int32_t((int64_t(to) - int64_t(from)) / kRun); }

// The same floats at run start k as at the end of run k - 1, as for all but the first run of a
// span: the same exact position, without dividing again.
bool SameEnd(const SpanEnds& starts, const SpanEnds& ends, int32_t k) {
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  return k > 0 && bits(starts.q[k]) == bits(ends.q[k - 1]) && bits(starts.uq[k]) == bits(ends.uq[k - 1]) &&
         bits(starts.vq[k]) == bits(ends.vq[k - 1]);
}

// The scalar reference of the mapping kernels.
void MapWholeRuns(const SpanEnds& starts, const SpanEnds& ends, int32_t count, const SpanMapping& mapping,
                  int32_t* uEnd, int32_t* vEnd) {
  TexelPosition to{};
  for (int32_t k = 0; k < count; k++) {
    TexelPosition from = SameEnd(starts, ends, k) ? to : Exact(starts, k);
    to = Exact(ends, k);
    mapping.u[k] = from.u, mapping.du[k] = WholeRunStep(from.u, to.u), uEnd[k] = to.u;
    mapping.v[k] = from.v, mapping.dv[k] = WholeRunStep(from.v, to.v), vEnd[k] = to.v;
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
    DrawScalar(job, nullptr, [this](uint8_t& pixel, Fixed16, Fixed16) { pixel = colour; });
  }
};

struct DepthOnly {
  static constexpr bool kMapped = false;
  const SpanKernels* kernels;
  void Draw(const SpanJob& job) const {
    if (kernels) return kernels->depth(job);
    DrawScalar(job, nullptr, [](uint8_t&, Fixed16, Fixed16) {});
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
  void Map(const SpanEnds& starts, const SpanEnds& ends, int32_t count, const SpanMapping& mapping, int32_t* uEnd,
           int32_t* vEnd) const {
    if (kernels) return kernels->map(starts, ends, count, mapping, uEnd, vEnd);
    MapWholeRuns(starts, ends, count, mapping, uEnd, vEnd);
  }
  void Draw(const SpanJob& job, const SpanMapping& mapping) const {
    if (kernels) return kernels->lightmap(job, mapping, map);
    DrawScalar(job, &mapping, [this](uint8_t& pixel, Fixed16 u, Fixed16 v) {
      int32_t row = std::clamp(v.Floor(), 0, map.lastRow);
      pixel = map.texels[(row << map.widthShift) + (u.Floor() & map.columnMask)];
    });
  }
};

// ---- The span walker ---------------------------------------------------------------------------
// The walker lays out the runs of a polygon's spans, up to kJobRuns at a time, and steps q, u.q
// and v.q from one run end to the next (by their x-gradients times the run's length).
// Lightmapped runs then divide once at each end, for the exact lightmap positions there (the
// processor's vector kernels divide many ends at once), and step linearly from one to the other.
// Handing many rows' runs over at once keeps the divisions in vectors and the kernels' loops long.

// q, u.q and v.q at one end of each run of a job.
struct RunEnds {
  std::array<float, kJobRuns> q, uq, vq;
  void Set(int32_t run, float atQ, float atUq, float atVq) {
    q[size_t(run)] = atQ, uq[size_t(run)] = atUq, vq[size_t(run)] = atVq;
  }
  SpanEnds View() const { return {q.data(), uq.data(), vq.data()}; }
};

// The step that goes from `from` to `to` in count pixels, rounded toward zero. It divides in
// double, which is exact here: the distance (below 2^33) and count convert exactly, and a quotient
// that is not whole lies at least 1/16 from the next whole number, far beyond the division's
// rounding.
int32_t StepOf(int32_t from, int32_t to, int32_t count) {
  return int32_t(int64_t(double(int64_t(to) - int64_t(from)) / double(count)));
}

float At(const ScreenGradient& g, float dx, float dy) { return g.at + g.dx * dx + g.dy * dy; }

// f at the end of a run of n pixels that starts at f.
float RunEnd(const ScreenGradient& g, float f, int32_t n) { return f + g.dx * float(n); }

template <class Op>
class SpanWalker {
 public:
  SpanWalker(const Op& op, const ScreenPolygon& p, const DepthTarget& target) : op_(op), p_(p), target_(target) {}
  // Pixels x .. x + count - 1 of row y.
  void Span(int32_t y, int32_t x, int32_t count) {
    int32_t at = y * target_.width + x;
    float dx = float(x) - p_.x0, dy = float(y) - p_.y0;
    float q = At(p_.q, dx, dy), uq = 0, vq = 0;
    if constexpr (Op::kMapped) uq = At(p_.u, dx, dy), vq = At(p_.v, dx, dy);
    // The counts are kept in registers: members would go through memory every run.
    int32_t r = runCount_, shorter = shorterCount_;
    for (; count > 0; count -= kRun, at += kRun) {
      int32_t n = std::min(count, kRun);
      runs_[size_t(r)] = {q, n, at};
      float qEnd = RunEnd(p_.q, q, n);
      if constexpr (Op::kMapped) {
        float uqEnd = RunEnd(p_.u, uq, n), vqEnd = RunEnd(p_.v, vq, n);
        starts_.Set(r, q, uq, vq);
        ends_.Set(r, qEnd, uqEnd, vqEnd);
        uq = uqEnd, vq = vqEnd;
        shorter_[size_t(shorter)] = r;
        shorter += n < kRun;
      }
      q = qEnd;
      if (++r == kJobRuns) {
        runCount_ = r, shorterCount_ = shorter;
        Flush();
        r = 0, shorter = 0;
      }
    }
    runCount_ = r, shorterCount_ = shorter;
  }

  // Draws the runs laid out so far.
  void Flush() {
    if (runCount_ == 0) return;
    SpanJob job{target_.pixels, target_.depth, p_.q.dx, runs_.data(), runCount_};
    if constexpr (Op::kMapped) {
      MapRuns();
      op_.Draw(job, Mapping());
    } else {
      op_.Draw(job);
    }
    runCount_ = 0, shorterCount_ = 0;
  }

 private:
  // Each run starts at the exact position of its start and steps toward that of its end: first
  // all as whole runs, then the shorter ones again (a branch on every run's length would guess
  // wrong about once a span).
  void MapRuns() {
    std::array<int32_t, kJobRuns> uEnd, vEnd;
    op_.Map(starts_.View(), ends_.View(), runCount_, Mapping(), uEnd.data(), vEnd.data());
    for (size_t k = 0; k < size_t(shorterCount_); k++) {
      auto r = size_t(shorter_[k]);
      du_[r] = StepOf(u_[r], uEnd[r], runs_[r].count), dv_[r] = StepOf(v_[r], vEnd[r], runs_[r].count);
    }
  }
  SpanMapping Mapping() { return {u_.data(), du_.data(), v_.data(), dv_.data()}; }

  const Op& op_;
  const ScreenPolygon& p_;
  const DepthTarget& target_;
  std::array<SpanRun, kJobRuns> runs_;
  RunEnds starts_, ends_;
  std::array<int32_t, kJobRuns> u_, du_, v_, dv_;  // the lightmapped runs' mapping
  std::array<int32_t, kJobRuns> shorter_;  // the runs of fewer than 16 pixels, lightmapped ones only
  int32_t runCount_ = 0, shorterCount_ = 0;
};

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

// Row by row until a chain is used up; the two chains' columns, in either order, bound the span.
// The rows' runs are drawn in order, before the next polygon's.
template <class Op>
void FillRows(const Op& op, const ScreenPolygon& p, Chain& a, Chain& b, const DepthTarget& target) {
  int32_t y, unused;
  if (!a.Start(y) || !b.Start(unused)) return;
  SpanWalker walker(op, p, target);
  for (; y < target.height; y++) {
    SpanExtent span = Extent(a, b, target);
    if (y >= 0 && span.first <= span.last) walker.Span(y, span.first, span.last - span.first + 1);
    if (!(a.Step() && b.Step())) break;
  }
  walker.Flush();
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
