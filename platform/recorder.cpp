#include "platform/recorder.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// FNV-1a, 64 bits: http://www.isthe.com/chongo/tech/comp/fnv/
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t Mix(uint64_t hash, const void* data, size_t bytes) {
  const auto* byte = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < bytes; i++) hash = (hash ^ byte[i]) * kFnvPrime;
  return hash;
}

size_t PixelCount(const Bitmap& picture) { return size_t(picture.width) * size_t(picture.height); }

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Writes the picture's colours, 0x00RRGGBB words (in memory blue, green, red and an unused byte,
// which libpng reorders and drops), as 8-bit RGB; false when libpng gives up.
bool WritePng(png_structp png, png_infop info, std::FILE* file, const uint32_t* colours, int32_t width,
              int32_t height) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);  // the display's levels are sRGB
  png_write_info(png, info);
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int32_t y = 0; y < height; y++)
    png_write_row(png, reinterpret_cast<png_const_bytep>(colours + size_t(y) * size_t(width)));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

int FrameRecorder::ReadKey() {
  if (keys_.empty()) return 0;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

void FrameRecorder::Present(const Bitmap& frame, const scr_Palette& palette) {
  Bitmap& copy = last_.picture;
  if (!copy.pixels || copy.width != frame.width || copy.height != frame.height) {
    Bitmap* fresh = bmp_Create(frame.width, frame.height);
    copy = std::move(*fresh);
    bmp_Destroy(fresh);
  }
  std::memcpy(copy.pixels, frame.pixels, PixelCount(frame));
  last_.palette = palette;
  presented_++;
}

uint64_t rec_Fingerprint(const rec_Frame& frame) {
  const Bitmap& picture = frame.picture;
  uint64_t hash = Mix(kFnvOffset, &picture.width, sizeof picture.width);
  hash = Mix(hash, &picture.height, sizeof picture.height);
  hash = Mix(hash, picture.pixels, PixelCount(picture));
  return Mix(hash, frame.palette.data(), sizeof frame.palette);
}

bool rec_WritePng(const rec_Frame& frame, const std::string& path) {
  const Bitmap& picture = frame.picture;
  std::vector<uint32_t> colours(PixelCount(picture));
  scr_Expand(picture.pixels, picture.width, picture.height, frame.palette, colours.data(), picture.width);
  return rec_WriteRgbPng(colours.data(), picture.width, picture.height, path);
}

bool rec_WriteRgbPng(const uint32_t* colours, int32_t width, int32_t height, const std::string& path) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = info && WritePng(png, info, file.get(), colours, width, height);
  png_destroy_write_struct(&png, &info);
  return std::fflush(file.get()) == 0 && written;
}

bool rec_WritePgm(const rec_Frame& frame, const std::string& path) {
  const Bitmap& picture = frame.picture;
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  std::fprintf(file.get(), "P5\n%d %d\n255\n", picture.width, picture.height);
  size_t bytes = PixelCount(picture);
  return std::fwrite(picture.pixels, 1, bytes, file.get()) == bytes && std::fflush(file.get()) == 0;
}
