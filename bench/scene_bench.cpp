// The pillared hall of docs/examples/hall.scene (504 faces, baked by `tarnu scene` once per run)
// seen along its camera path at 320 x 240 and 640 x 480: whole frames (frames per second), and the
// two passes on their own, transform + clip and spans (fill with the depth buffer).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "app/command.h"
#include "app/pack.h"
#include "app/scene_command.h"
#include "platform/archive.h"
#include "platform/bitmap.h"
#include "render3d/scene_file.h"
#include "render3d/scene_render.h"
#include "tests/support.h"

namespace {

constexpr int32_t kSlot = 2;
constexpr int kPathFrames = 64;     // camera positions visited, spread over the path
constexpr float kPathLength = 400;  // key frames of the hall's camera path

// Bakes and loads the hall once (the command prints its line with the baking time); null when
// that fails.
SceneData* Hall() {
  static TempDir dir;
  static SceneData* scene = [] {
    try {
      cmd_Scene(TARNU_HALL_SCENE, dir.File("hall"));
      pack_Create(dir.File("hall"), dir.File("tarnu.dat"));
    } catch (const cmd_Failure& failure) {
      std::fprintf(stderr, "tarnu: %s\n", failure.what());
      return static_cast<SceneData*>(nullptr);
    }
    dat_InitFileSystem(dir.File("tarnu.dat").c_str(), true);
    return scn_Load(kSlot, "hall.bsp") ? scn_Slot(kSlot) : nullptr;
  }();
  return scene;
}

// The view of the hall's script: the window fills the target, focal length 5/8 of its width.
SceneView ViewAt(int32_t width, int32_t height, int step) {
  float f = float(width) * 0.625f;
  return {0, kPathLength * float(step % kPathFrames) / kPathFrames, float(width), float(height), f, f};
}

void Report(benchmark::State& state) {
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SceneFrame(benchmark::State& state) {
  SceneData* hall = Hall();
  if (!hall) return state.SkipWithError("the hall could not be built");
  auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  Bitmap* target = bmp_Create(width, height);
  SceneRenderer renderer;
  int step = 0;
  for (auto _ : state) {
    SceneView view = ViewAt(width, height, step++);
    scn_Render(renderer, kSlot, 0, view.frame, view.xwin, view.ywin, view.xfov, view.yfov, *target);
    benchmark::ClobberMemory();
  }
  Report(state);
  bmp_Destroy(target);
}
BENCHMARK(BM_SceneFrame)->Args({320, 240})->Args({640, 480});

void BM_SceneTransformAndClip(benchmark::State& state) {
  SceneData* hall = Hall();
  if (!hall) return state.SkipWithError("the hall could not be built");
  auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  std::vector<ScreenPolygon> polygons;
  int step = 0;
  size_t drawn = 0;
  for (auto _ : state) {
    scn_Transform(*hall, ViewAt(width, height, step++), width, height, polygons);
    drawn += polygons.size();
    benchmark::DoNotOptimize(polygons.data());
  }
  Report(state);
  state.counters["polygons"] = double(drawn) / double(state.iterations());
}
BENCHMARK(BM_SceneTransformAndClip)->Args({320, 240})->Args({640, 480});

void BM_SceneSpans(benchmark::State& state) {
  SceneData* hall = Hall();
  if (!hall) return state.SkipWithError("the hall could not be built");
  auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  std::vector<std::vector<ScreenPolygon>> frames(kPathFrames);
  for (int i = 0; i < kPathFrames; i++) scn_Transform(*hall, ViewAt(width, height, i), width, height, frames[size_t(i)]);
  Bitmap* target = bmp_Create(width, height);
  SceneRenderer renderer;
  int step = 0;
  for (auto _ : state) {
    scn_Rasterize(renderer, frames[size_t(step++ % kPathFrames)], *target);
    benchmark::ClobberMemory();
  }
  Report(state);
  bmp_Destroy(target);
}
BENCHMARK(BM_SceneSpans)->Args({320, 240})->Args({640, 480});

}  // namespace
