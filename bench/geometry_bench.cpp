// Zoomer next to pixman's affine transform of an a8 image (nearest filter, repeat), and Mirror and
// Shift next to a memcpy of the same frame, in the same run.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <random>

#include "tests/harness.h"

namespace {

// A fixed seed gives the same bytes on each call; seed 7 feeds both 256 x 256 tiles, so zoomer and
// pixman sample identical textures.
std::vector<uint8_t> Noise(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> pixels(count);
  for (uint8_t& pixel : pixels) pixel = uint8_t(random());
  return pixels;
}

// A rate with kInvert gives time per pixel: elapsed time divided by iterations times pixels.
void SetPerPixel(benchmark::State& state, int64_t pixels) {
  state.counters["ns/pixel"] = benchmark::Counter(double(state.iterations()) * double(pixels),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Zoomer(benchmark::State& state) {
  auto w = int32_t(state.range(0)), h = int32_t(state.range(1));
  // Both inputs are forks whose frames are injected below; t carries the 256 x 256 noise tile.
  Harness harness("z = zoomer(in=d,tex=t,x=100,y=50,scale=300,rot=21);\nd = fork();\nt = fork();\n");
  harness.InjectStream("d", w, h, {});
  harness.InjectStream("t", 256, 256, Noise(65536, 7));
  PlugIn* zoomer = harness.Get("z");
  // Each iteration asks for a whole w x h frame, the pixel count passed to SetPerPixel.
  for (auto _ : state) benchmark::DoNotOptimize(zoomer->RequestStream(w, h));
  SetPerPixel(state, int64_t(w) * h);
}
BENCHMARK(BM_Zoomer)->Args({320, 240})->Args({640, 480});

void BM_PixmanAffineA8(benchmark::State& state) {
  auto w = int32_t(state.range(0)), h = int32_t(state.range(1));
  std::vector<uint8_t> tile = Noise(65536, 7), out(size_t(w) * h);
  // Stride is in bytes, so 256 for one-byte pixels; the tile and out vectors own the memory pixman
  // reads from and writes into.
  pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8, 256, 256, reinterpret_cast<uint32_t*>(tile.data()), 256);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8, w, h, reinterpret_cast<uint32_t*>(out.data()), w);
  // Reads rot 21 as 21 of 256 steps in a turn, about 0.515 radians, and scale 300 as 300/256,
  // about 1.17.
  double angle = 21 * 2 * M_PI / 256, zoom = 300.0 / 256;
  pixman_transform_t transform;
  // Passing cos and sin scaled by zoom folds rotation and scale into one matrix.
  pixman_transform_init_rotate(&transform, pixman_double_to_fixed(std::cos(angle) * zoom),
                               pixman_double_to_fixed(std::sin(angle) * zoom));
  pixman_image_set_transform(source, &transform);
  pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
  // Normal repeat tiles the 256 x 256 image wherever the transformed coordinates leave it, so the
  // whole target is covered.
  pixman_image_set_repeat(source, PIXMAN_REPEAT_NORMAL);
  for (auto _ : state) {
    // The source operator copies each sampled texel with no blend and no mask.
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  SetPerPixel(state, int64_t(w) * h);
  pixman_image_unref(source);
  pixman_image_unref(target);
}
BENCHMARK(BM_PixmanAffineA8)->Args({320, 240})->Args({640, 480});

void BM_Mirror(benchmark::State& state) {
  auto level = int(state.range(0));
  Harness harness("m = mirror(in=d,tex=t,level=" + std::to_string(level) + ");\nd = fork();\nt = fork();\n");
  harness.InjectStream("d", 320, 240, {});
  harness.InjectStream("t", 320, 240, Noise(320 * 240, 3));
  PlugIn* mirror = harness.Get("m");
  mirror->RequestStream(320, 240);  // the texture takes the size this level asks for
  for (auto _ : state) benchmark::DoNotOptimize(mirror->RequestStream(320, 240));
  SetPerPixel(state, 320 * 240);
}
// Levels 0 through 4, one case each.
BENCHMARK(BM_Mirror)->DenseRange(0, 4);

void BM_Shift(benchmark::State& state) {
  Harness harness("s = shift(in=d,tex=t,type=" + std::to_string(state.range(0)) + ",x1=17,x2=200,y1=5,y2=99);\n"
                  "d = fork();\nt = fork();\n");
  harness.InjectStream("d", 320, 240, {});
  harness.InjectStream("t", 320, 240, Noise(320 * 240, 3));
  PlugIn* shift = harness.Get("s");
  for (auto _ : state) benchmark::DoNotOptimize(shift->RequestStream(320, 240));
  SetPerPixel(state, 320 * 240);
}
// Shift types 0 and 1 with the same x1, x2, y1 and y2 values.
BENCHMARK(BM_Shift)->Arg(0)->Arg(1);

// The floor: copying the same 320 x 240 bytes that Mirror and Shift produce.
void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> from = Noise(320 * 240, 3), to(320 * 240);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  SetPerPixel(state, 320 * 240);
}
BENCHMARK(BM_MemcpyFrame);

}  // namespace
