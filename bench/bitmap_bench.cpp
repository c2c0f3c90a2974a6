// Moving whole frames: the rescaling copy between the show's two common sizes and the palette
// expansion of one presented frame, each beside memcpy of the bytes it writes as the floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/bitmap.h"
#include "platform/display.h"

namespace {

struct BitmapDeleter {
  void operator()(Bitmap* bitmap) const { bmp_Destroy(bitmap); }
};
using BitmapPtr = std::unique_ptr<Bitmap, BitmapDeleter>;

// The same linear congruential sequence from the same seed fills every bitmap, taking the top byte
// of each state, so every run scales and expands identical pixels.
BitmapPtr Noise(int32_t width, int32_t height) {
  BitmapPtr bitmap(bmp_Create(width, height));
  uint32_t state = 12345;
  for (int32_t i = 0; i < width * height; i++) {
    state = state * 1664525u + 1013904223u;
    bitmap->pixels[i] = uint8_t(state >> 24);
  }
  return bitmap;
}

void Scale(benchmark::State& state, int32_t fromWidth, int32_t fromHeight, int32_t toWidth, int32_t toHeight) {
  BitmapPtr source = Noise(fromWidth, fromHeight);
  BitmapPtr target(bmp_Create(toWidth, toHeight));
  for (auto _ : state) {
    bmp_Scale(*source, *target);
    benchmark::DoNotOptimize(target->pixels);
    benchmark::ClobberMemory();
  }
  // Counts one byte per target pixel: 640 x 480 gives 307200 bytes an iteration, the same figure
  // its memcpy neighbour reports.
  state.SetBytesProcessed(state.iterations() * toWidth * toHeight);
}

void Memcpy(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

void Expand(benchmark::State& state, int32_t width, int32_t height) {
  BitmapPtr frame = Noise(width, height);
  scr_Palette palette;
  // Each index maps to a grey with three equal bytes, e.g. 2 becomes 0x020202.
  for (size_t i = 0; i < palette.size(); i++) palette[i] = uint32_t(i * 0x010101u);
  // A locked texture's rows may be padded: 16 spare words a row.
  int32_t pitch = width + 16;
  // The buffer is sized by pitch, not width, so the padding words lie inside it.
  std::vector<uint32_t> texture(size_t(pitch) * size_t(height));
  for (auto _ : state) {
    scr_Expand(frame->pixels, width, height, palette, texture.data(), pitch);
    benchmark::DoNotOptimize(texture.data());
    benchmark::ClobberMemory();
  }
  // Each pixel becomes a four-byte word, so 320 x 240 counts 307200 bytes, matching the x4 memcpy
  // case.
  state.SetBytesProcessed(state.iterations() * width * height * 4);
}

// Each scaling or expansion case is registered just before a memcpy of exactly the bytes it
// writes, so neighbouring report lines compare a case against its floor.
BENCHMARK_CAPTURE(Scale, up_320x240_to_640x480, 320, 240, 640, 480);
BENCHMARK_CAPTURE(Memcpy, same_bytes_640x480, 640 * 480);
BENCHMARK_CAPTURE(Scale, down_640x480_to_320x240, 640, 480, 320, 240);
BENCHMARK_CAPTURE(Memcpy, same_bytes_320x240, 320 * 240);
BENCHMARK_CAPTURE(Expand, present_640x480, 640, 480);
BENCHMARK_CAPTURE(Memcpy, same_bytes_640x480x4, 640 * 480 * 4);
BENCHMARK_CAPTURE(Expand, present_320x240, 320, 240);
BENCHMARK_CAPTURE(Memcpy, same_bytes_320x240x4, 320 * 240 * 4);

}  // namespace
