// Every Mixer operation at 320 x 240, reported per pixel, and pixman's saturating ADD of two a8
// images of the same size next to operation 3 (add) in the same run.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <random>

#include "platform/bitmap.h"
#include "plugins/image/mixer_kernels.h"
#include "tests/harness.h"

namespace {

constexpr int32_t kWidth = 320, kHeight = 240;

std::vector<uint8_t> Noise(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight);
  for (uint8_t& pixel : pixels) pixel = uint8_t(random());
  return pixels;
}

void BM_MixerOperation(benchmark::State& state) {
  Harness h("m = mixer(in=d,tex=t,bump=b,op=op,int=k);\nd = fork();\nt = fork();\nb = fork();\nop = fork();\n"
            "k = fork();\n");
  h.InjectStream("d", kWidth, kHeight, Noise(1));
  h.InjectStream("t", kWidth, kHeight, Noise(2));
  h.InjectStream("b", kWidth, kHeight, Noise(3));
  h.InjectValue("op", float(state.range(0)));
  // Smoothing passes and the mosaic block: 1 and 4; the strength of the others: 160.
  int op = int(state.range(0));
  h.InjectValue("k", (op == 10 || op == 11 || op == 21) ? 1.f : op == 14 ? 4.f : op == 13 ? 1.f : 160.f);
  PlugIn* mixer = h.Get("m");
  for (auto _ : state) benchmark::DoNotOptimize(mixer->RequestStream(kWidth, kHeight));
  state.counters["ns/pixel"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixerOperation)->DenseRange(2, 14)->Arg(17)->Arg(21);

void BM_PixmanAddA8(benchmark::State& state) {
  std::vector<uint8_t> d = Noise(1), t = Noise(2);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, reinterpret_cast<uint32_t*>(d.data()), kWidth);
  pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, reinterpret_cast<uint32_t*>(t.data()), kWidth);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_ADD, source, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  state.counters["ns/pixel"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  pixman_image_unref(source);
  pixman_image_unref(target);
}
BENCHMARK(BM_PixmanAddA8);

// Each vector kernel set the processor runs, on its own (the Mixer uses the widest): operations
// 0 add, 1 fade, 2 overlay-fade, 3 multiply at strength 160, over cache-line aligned pictures.
void BM_MixerKernelSet(benchmark::State& state) {
  const MixerKernels* set = mix_KernelSets[state.range(0)];
  if (!set || !mix_Supported(*set)) return state.SkipWithError("kernel set not built or not supported here");
  const MixerKernels::Kernel kernels[] = {set->add, set->fade, set->overlayFade, set->multiply};
  MixerKernels::Kernel kernel = kernels[state.range(1)];
  Bitmap* d = bmp_Create(kWidth, kHeight);
  Bitmap* t = bmp_Create(kWidth, kHeight);
  std::vector<uint8_t> noise = Noise(2);
  std::copy(noise.begin(), noise.end(), t->pixels);
  for (auto _ : state) {
    kernel(d->pixels, t->pixels, size_t(kWidth) * kHeight, 160);
    benchmark::ClobberMemory();
  }
  state.SetLabel(set->name);
  state.counters["ns/pixel"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  bmp_Destroy(d);
  bmp_Destroy(t);
}
BENCHMARK(BM_MixerKernelSet)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}});

}  // namespace
