// libFuzzer target for the PNG decoder: the input is the whole file, read through fmemopen as the
// archive's stream would be. A decoded picture must hold exactly width x height pixels and goes on
// through the intensity conversion, which reads every one of them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/picture.h"
#include "platform/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  PngImage image;
  int result = png_Read(file, image);
  std::fclose(file);
  if (result == png_Ok) {
    if (image.pixels.size() != uint64_t(image.width) * image.height * png_BytesPerPixel(image)) std::abort();
    bmp_Destroy(bmp_FromPng(image));
  }
  return 0;
}
