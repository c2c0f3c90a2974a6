// The Blender's drawing (morph, even-odd fill and three-pixel anti-aliased outlines) of a
// 200-corner animation at 320 x 240, in frames per second; and Path's curves, 64 points evaluated at
// 10,000 times, in nanoseconds per value.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "plugins/image/animation.h"
#include "plugins/value/curve.h"

namespace {

// Four wobbly rings of 50 corners each (200 corners), spread over a 320 x 240 picture, that grow
// and turn between two keyframes: signed 16-bit little-endian numbers in the animation format.
std::string Rings() {
  // Builds a four-ring animation in memory as signed 16-bit little-endian numbers, then times
  // loading it once, morphing and drawing it each frame. It also evaluates each curve type at
  // 10,000 times over 64 random levels.
  constexpr int kRings = 4, kCorners = 50, kKeyframes = 2;
  // Each header count is stored one higher than the count itself: 3, 201 and 5.
  std::vector<int16_t> numbers = {kKeyframes + 1, kRings * kCorners + 1, kRings + 1};
  for (int ring = 0; ring < kRings; ring++)
    for (int c = 0; c < kCorners; c++) {
      // The rings are centred at (90, 70), (230, 70), (90, 170) and (230, 170).
      double cx = 90 + 140 * (ring % 2), cy = 70 + 100 * (ring / 2);
      // Slot 0 of each corner's x and y stays 0; keyframes 1 and 2 fill slots 1 and 2.
      int16_t xs[kKeyframes + 1] = {0}, ys[kKeyframes + 1] = {0};
      for (int k = 1; k <= kKeyframes; k++) {
        // The base radius is 67 at keyframe 1 and 79 at keyframe 2, wobbled by up to 15 percent,
        // and the angle turns 0.4 radians per keyframe.
        double angle = 2 * M_PI * c / kCorners + 0.4 * k, radius = (55 + 12 * k) * (1 + 0.15 * std::sin(7.0 * c));
        xs[k] = int16_t(cx + radius * std::cos(angle));
        ys[k] = int16_t(cy + radius * std::sin(angle));
      }
      numbers.insert(numbers.end(), xs, xs + kKeyframes + 1);
      numbers.insert(numbers.end(), ys, ys + kKeyframes + 1);
    }
  for (int ring = 0; ring < kRings; ring++) {
    // Each ring is its corner count followed by 1-based corner numbers; ring 1, for example, lists
    // 51 to 100.
    numbers.push_back(kCorners);
    for (int c = 0; c < kCorners; c++) numbers.push_back(int16_t(1 + ring * kCorners + c));
  }
  std::string bytes;
  // Low byte first: 201 becomes 0xC9 then 0x00.
  for (int16_t n : numbers) bytes += {char(uint16_t(n) & 0xff), char(uint16_t(n) >> 8)};
  return bytes;
}

void BM_BlenderRings(benchmark::State& state) {
  auto line = int32_t(state.range(0)), fill = int32_t(state.range(1));
  std::string bytes = Rings();
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  Animation animation;
  // A nonzero result from ani_Read counts as a failed load.
  if (ani_Read(file, 1, 1, animation)) state.SkipWithError("the rings do not load");
  std::fclose(file);
  Bitmap* picture = bmp_Create(320, 240);
  float frame = 0;
  for (auto _ : state) {
    // Each frame starts again from the same grey level 40.
    std::memset(picture->pixels, 40, 320 * 240);
    ani_Morph(animation, frame, 0, 0);
    ani_Draw(animation, *picture, line, fill);
    benchmark::DoNotOptimize(picture->pixels);
    // The frame advances by 0.01 and returns to 0 once it reaches 1.
    frame = frame < 1 ? frame + 0.01f : 0;
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  bmp_Destroy(picture);
}
// The line and poly values go straight to ani_Draw, covering every pairing of 0 or 120 with 0 or
// 100.
BENCHMARK(BM_BlenderRings)->ArgNames({"line", "poly"})->Args({0, 0})->Args({0, 100})->Args({120, 0})->Args({120, 100});

void BM_PathCurve(benchmark::State& state) {
  auto type = int32_t(state.range(0));
  std::mt19937 random(17);
  std::uniform_real_distribution<float> level(-100, 100);
  std::vector<float> points(64);
  for (float& y : points) y = level(random);
  std::optional<Curve> curve = crv_Build(type, points);
  std::vector<float> times(10000);
  // The times run from -2 up to about 67.99 in steps of 0.007.
  for (size_t i = 0; i < times.size(); i++) times[i] = -2 + 70.f * float(i) / float(times.size());
  for (auto _ : state) {
    float sum = 0;
    for (float t : times) sum += crv_At(*curve, t);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns/value"] = benchmark::Counter(double(state.iterations()) * double(times.size()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PathCurve)->ArgName("type")->DenseRange(0, 3);

}  // namespace
