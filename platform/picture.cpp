#include "platform/picture.h"

#include <array>

#include "platform/archive.h"

namespace {

// Weights in 1/1024: both sets add up to 1024, so white stays 255.
uint8_t IndexedIntensity(uint32_t r, uint32_t g, uint32_t b) { return uint8_t((117 * r + 600 * g + 307 * b) >> 10); }
uint8_t TruecolourIntensity(uint32_t r, uint32_t g, uint32_t b) { return uint8_t((307 * r + 600 * g + 117 * b) >> 10); }

// Walks every pixel: `pixel` turns the bytes of one pixel into an intensity.
template <class PixelToIntensity>
void Convert(const PngImage& image, Bitmap& bitmap, PixelToIntensity pixel) {
  const uint8_t* from = image.pixels.data();
  size_t step = png_BytesPerPixel(image);
  size_t count = size_t(bitmap.width) * size_t(bitmap.height);
  for (size_t i = 0; i < count; i++, from += step) bitmap.pixels[i] = pixel(from);
}

}  // namespace

Bitmap* bmp_FromPng(const PngImage& image) {
  // A side beyond what a bitmap may have is a failure like any other: loading never stops the show.
  uint64_t pixels = uint64_t(image.width) * image.height;
  if (image.width == 0 || image.height == 0 || image.width > uint32_t(bmp_MaxSide) ||
      image.height > uint32_t(bmp_MaxSide) || image.pixels.size() != pixels * png_BytesPerPixel(image))
    return nullptr;
  Bitmap* bitmap = bmp_Create(int32_t(image.width), int32_t(image.height));
  size_t sample = image.bitDepth == 16 ? 2 : 1;  // bytes per sample; the high byte comes first
  if (image.paletteFlag) {
    std::array<uint8_t, 256> intensity;
    for (size_t i = 0; i < 256; i++)
      intensity[i] = IndexedIntensity(image.palette[i][0], image.palette[i][1], image.palette[i][2]);
    Convert(image, *bitmap, [&](const uint8_t* p) { return intensity[p[0]]; });
  } else if (image.colourFlag) {
    if (png_BytesPerPixel(image) < 3 * sample) {  // no three samples to a pixel: nothing to weigh
      bmp_Destroy(bitmap);
      return nullptr;
    }
    Convert(image, *bitmap, [&](const uint8_t* p) { return TruecolourIntensity(p[0], p[sample], p[2 * sample]); });
  } else {
    Convert(image, *bitmap, [](const uint8_t* p) { return p[0]; });
  }
  return bitmap;
}

Bitmap* bmp_Load(std::string_view name) {
  dat_File file = dat_Open(name);
  if (!file) return nullptr;
  PngImage image;
  int result = png_Read(file.get(), image);
  file.reset();
  return result == png_Ok ? bmp_FromPng(image) : nullptr;
}
