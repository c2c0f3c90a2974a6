#include "platform/recorder.h"

#include <png.h>

#include <cstdio>
#include <memory>

int FrameRecorder::ReadKey() {
  if (keys_.empty()) return 0;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

void FrameRecorder::Present(const uint8_t* pixels, int32_t width, int32_t height, const scr_Palette& palette) {
  last_.width = width;
  last_.height = height;
  last_.pixels.assign(pixels, pixels + size_t(width) * size_t(height));
  last_.palette = palette;
  presented_++;
}

std::vector<uint8_t> rec_Frame::Rgb() const {
  std::vector<uint8_t> rgb;
  rgb.reserve(pixels.size() * 3);
  for (uint8_t index : pixels) {
    uint32_t entry = palette[index];
    rgb.push_back(uint8_t(entry >> 16));
    rgb.push_back(uint8_t(entry >> 8));
    rgb.push_back(uint8_t(entry));
  }
  return rgb;
}

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool rec_WritePng(const rec_Frame& frame, const std::string& path) {
  std::vector<uint8_t> rgb = frame.Rgb();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(frame.width);
  image.height = png_uint_32(frame.height);
  image.format = PNG_FORMAT_RGB;
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  bool written = png_image_write_to_stdio(&image, file.get(), 0, rgb.data(), 0, nullptr) != 0;
  return std::fflush(file.get()) == 0 && written;
}

bool rec_WritePgm(const rec_Frame& frame, const std::string& path) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  std::fprintf(file.get(), "P5\n%d %d\n255\n", frame.width, frame.height);
  size_t bytes = frame.pixels.size();
  return std::fwrite(frame.pixels.data(), 1, bytes, file.get()) == bytes && std::fflush(file.get()) == 0;
}
