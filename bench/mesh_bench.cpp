// The mesh renderer on the procedural knot (2,000 faces, 1,134 vertices) at 320 x 240, turning
// through 64 views (about 150 pixels across, skew 256): frames per second in the shading modes
// the show leans on, split into the geometry (pose, rotation, projection, depth sort, culling and
// the per-face set-up: the whole render into a target without pixels, where every filler returns
// at once) and the filling (the rest). The depth sort on its own, on the knot's faces as the file
// gives them and on the same faces arriving already in depth order (or in the reverse order), next
// to the quicksort as plainly written and the standard library's sorts; and one view of the knot
// with its faces stored in that view's depth order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "platform/bitmap.h"
#include "render3d/mesh.h"
#include "render3d/mesh_render.h"
#include "app/mesh_model.h"
#include "app/mesh_shapes.h"

namespace {

constexpr int32_t kWidth = 320, kHeight = 240;
constexpr int kViews = 64;

std::unique_ptr<Mesh> Load(const MeshModel& model) {
  std::string bytes = msh_Encode(model);
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  std::unique_ptr<Mesh> mesh = mesh_Read(file);
  std::fclose(file);
  return mesh;
}

const MeshModel& KnotModel() {
  static const MeshModel model = [] {
    MeshModel m;
    shape_Make("knot", m);
    return m;
  }();
  return model;
}

MeshView View(int k, int32_t type) {
  MeshView view;
  view.type = type;
  view.skew = 256;
  view.a = 0.11f * float(k), view.b = 0.07f * float(k) + 0.3f, view.c = 0.05f * float(k);
  view.bb = 40;
  return view;
}

const Bitmap& Texture() {
  static Bitmap* texture = [] {
    Bitmap* t = bmp_Create(256, 256);
    for (int i = 0; i < 256 * 256; i++) t->pixels[i] = uint8_t(i * 7 + (i >> 8) * 13);
    return t;
  }();
  return *texture;
}

// Whole frames; with pixels false, the geometry alone.
void Render(benchmark::State& state, bool pixels) {
  auto type = int32_t(state.range(0));
  std::unique_ptr<Mesh> knot = Load(KnotModel());
  Bitmap* target = bmp_Create(kWidth, kHeight);
  Bitmap nowhere{kWidth, kHeight, nullptr, {}};
  Bitmap& into = pixels ? *target : nowhere;
  int k = 0;
  for (auto _ : state) {
    mesh_Render(*knot, View(k, type), nullptr, &Texture(), into);
    benchmark::DoNotOptimize(into.pixels);
    benchmark::ClobberMemory();
    k = (k + 1) % kViews;
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  bmp_Destroy(target);
}

void BM_MeshFrame(benchmark::State& state) { Render(state, true); }
void BM_MeshGeometry(benchmark::State& state) { Render(state, false); }
BENCHMARK(BM_MeshFrame)->ArgName("mode")->Arg(1)->Arg(5)->Arg(6)->Arg(8)->Arg(9);
BENCHMARK(BM_MeshGeometry)->ArgName("mode")->Arg(1)->Arg(5)->Arg(6)->Arg(8)->Arg(9);

// ---- The depth sort ---------------------------------------------------------------------------

// The depth order of each of the 64 views as the renderer builds it: every face with its key, in
// face order (0); or the faces arriving already in that view's depth order (1), or in the reverse
// order (2), renumbered as if the mesh stored them so.
std::vector<std::vector<MeshOrder>> ViewDepths(int how) {
  std::unique_ptr<Mesh> knot = Load(KnotModel());
  Bitmap nowhere{kWidth, kHeight, nullptr, {}};
  std::vector<std::vector<MeshOrder>> views;
  for (int k = 0; k < kViews; k++) {
    mesh_Render(*knot, View(k, kMeshLitFlat), nullptr, nullptr, nowhere);
    std::vector<MeshOrder> order = knot->order;
    std::sort(order.begin(), order.end(), [](const MeshOrder& a, const MeshOrder& b) { return a.face < b.face; });
    if (how > 0) {
      std::stable_sort(order.begin(), order.end(), [](const MeshOrder& a, const MeshOrder& b) { return a.key < b.key; });
      if (how == 2) std::reverse(order.begin(), order.end());
      for (size_t f = 0; f < order.size(); f++) order[f].face = int32_t(f);
    }
    views.push_back(order);
  }
  return views;
}

// A different view's keys every iteration, as a turning mesh gives them: the same keys every
// time would let the branch predictor learn them.
template <class Sort>
void SortBench(benchmark::State& state, Sort sort) {
  const std::vector<std::vector<MeshOrder>> inputs = ViewDepths(int(state.range(0)));
  std::vector<MeshOrder> work(inputs[0].size());
  size_t k = 0;
  for (auto _ : state) {
    std::copy(inputs[k].begin(), inputs[k].end(), work.begin());
    sort(work);
    benchmark::DoNotOptimize(work.data());
    k = (k + 1) % inputs.size();
  }
}

bool ByKey(const MeshOrder& a, const MeshOrder& b) { return a.key < b.key; }

// The quicksort as plainly written, a branch for every key: what mesh_SortDepths reproduces.
void PlainQuicksort(MeshOrder* order, int32_t lo, int32_t hi) {
  while (lo < hi) {
    int32_t i = lo, j = hi;
    const int32_t pivot = order[(lo + hi) / 2].key;
    while (i <= j) {
      while (order[i].key < pivot) i++;
      while (order[j].key > pivot) j--;
      if (i <= j) std::swap(order[i++], order[j--]);
    }
    if (j - lo < hi - i) {
      PlainQuicksort(order, lo, j);
      lo = i;
    } else {
      PlainQuicksort(order, i, hi);
      hi = j;
    }
  }
}

void BM_DepthSort(benchmark::State& state) { SortBench(state, [](std::vector<MeshOrder>& o) { mesh_SortDepths(o); }); }
void BM_DepthSortPlain(benchmark::State& state) {
  SortBench(state, [](std::vector<MeshOrder>& o) { PlainQuicksort(o.data(), 0, int32_t(o.size()) - 1); });
}
void BM_DepthSortStd(benchmark::State& state) {
  SortBench(state, [](std::vector<MeshOrder>& o) { std::sort(o.begin(), o.end(), ByKey); });
}
void BM_DepthSortStable(benchmark::State& state) {
  SortBench(state, [](std::vector<MeshOrder>& o) { std::stable_sort(o.begin(), o.end(), ByKey); });
}
void BM_DepthCopyOnly(benchmark::State& state) { SortBench(state, [](std::vector<MeshOrder>&) {}); }
BENCHMARK(BM_DepthSort)->ArgName("arrival")->DenseRange(0, 2);
BENCHMARK(BM_DepthSortPlain)->ArgName("arrival")->DenseRange(0, 2);
BENCHMARK(BM_DepthSortStd)->ArgName("arrival")->DenseRange(0, 2);
BENCHMARK(BM_DepthSortStable)->ArgName("arrival")->DenseRange(0, 2);
BENCHMARK(BM_DepthCopyOnly)->ArgName("arrival")->Arg(0);

// One view of the knot as generated and of the knot with its faces stored in that view's depth
// order, the same view every iteration: the geometry, whose sort then meets keys in order.
void BM_KnotView5Geometry(benchmark::State& state) {
  MeshModel model = KnotModel();
  if (state.range(0) == 1) {
    std::vector<MeshOrder> depth = ViewDepths(0)[5];
    std::stable_sort(depth.begin(), depth.end(), [](const MeshOrder& a, const MeshOrder& b) { return a.key < b.key; });
    std::vector<MeshFace> faces;
    for (const MeshOrder& o : depth) faces.push_back(model.faces[size_t(o.face)]);
    model.faces = faces;
  }
  std::unique_ptr<Mesh> knot = Load(model);
  Bitmap nowhere{kWidth, kHeight, nullptr, {}};
  for (auto _ : state) {
    mesh_Render(*knot, View(5, kMeshLitFlat), nullptr, nullptr, nowhere);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_KnotView5Geometry)->ArgName("stored_in_depth_order")->Arg(0)->Arg(1);

}  // namespace
