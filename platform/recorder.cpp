/*
 * Implements FrameRecorder, which keeps a copy of each presented frame's palette indices and
 * palette and hands out queued keys, and the functions that turn a recorded frame into output.
 * rec_Fingerprint hashes a frame's size, indices and palette with FNV-1a. The PNG writers expand
 * the indices through the palette with scr_Expand into 0x00RRGGBB words and encode those as the
 * Words layout marked sRGB. rec_WritePgm writes the indices themselves as a P5 file. Each writer
 * builds the file's bytes in memory before handing them to the file functions.
 */
#include "platform/recorder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/png_encode.h"

namespace {

// FNV-1a, 64 bits: http://www.isthe.com/chongo/tech/comp/fnv/
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Each byte is XORed in and then multiplied by the prime; passing the result of one call into the
// next hashes the pieces as one sequence.
uint64_t Mix(uint64_t hash, const void* data, size_t bytes) {
  const auto* byte = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < bytes; i++) hash = (hash ^ byte[i]) * kFnvPrime;
  return hash;
}

// Widened before multiplying, so a large size such as 65536 x 65536 does not overflow 32 bits.
size_t PixelCount(const Bitmap& picture) { return size_t(picture.width) * size_t(picture.height); }

// width x height 0x00RRGGBB words as the PNG writer takes them; the display's levels are sRGB.
pngw_Picture DisplayPicture(const uint32_t* colours, int32_t width, int32_t height) {
  return {.width = width,
          .height = height,
          .layout = pngw_Layout::Words,
          .pixels = reinterpret_cast<const uint8_t*>(colours),
          .srgb = true};
}

}  // namespace

int FrameRecorder::ReadKey() {
  // Returns 0 when no key is queued.
  if (keys_.empty()) return 0;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

void FrameRecorder::Present(const Bitmap& frame, const scr_Palette& palette) {
  Bitmap& copy = last_.picture;
  // Allocates only when nothing is stored yet or the size changed; the new bitmap's contents are
  // moved into the stored one and the moved-from object goes back through bmp_Destroy.
  if (!copy.pixels || copy.width != frame.width || copy.height != frame.height) {
    Bitmap* fresh = bmp_Create(frame.width, frame.height);
    copy = std::move(*fresh);
    bmp_Destroy(fresh);
  }
  // One byte a pixel, rows without padding: width x height bytes.
  std::memcpy(copy.pixels, frame.pixels, PixelCount(frame));
  last_.palette = palette;
  presented_++;
}

uint64_t rec_Fingerprint(const rec_Frame& frame) {
  const Bitmap& picture = frame.picture;
  // Width and height go in first, so the same bytes in another shape, 2x3 against 3x2, give
  // another fingerprint.
  uint64_t hash = Mix(kFnvOffset, &picture.width, sizeof picture.width);
  hash = Mix(hash, &picture.height, sizeof picture.height);
  hash = Mix(hash, picture.pixels, PixelCount(picture));
  // The whole palette array is hashed, used entries or not.
  return Mix(hash, frame.palette.data(), sizeof frame.palette);
}

bool rec_WritePng(const rec_Frame& frame, const std::string& path) {
  const Bitmap& picture = frame.picture;
  std::vector<uint32_t> colours(PixelCount(picture));
  // The destination stride is picture.width words, so the colours are packed rows with no padding,
  // as DisplayPicture expects.
  scr_Expand(picture.pixels, picture.width, picture.height, frame.palette, colours.data(), picture.width);
  return rec_WriteRgbPng(colours.data(), picture.width, picture.height, path);
}

bool rec_WriteRgbPng(const uint32_t* colours, int32_t width, int32_t height, const std::string& path) {
  return pngw_WriteFile(DisplayPicture(colours, width, height), path);
}

bool rec_WriteNewPng(const rec_Frame& frame, const std::string& path) {
  const Bitmap& picture = frame.picture;
  std::vector<uint32_t> colours(PixelCount(picture));
  scr_Expand(picture.pixels, picture.width, picture.height, frame.palette, colours.data(), picture.width);
  std::string bytes;
  // fil_WriteNew only creates, so an existing file is left as it was and the call returns false.
  return pngw_Encode(DisplayPicture(colours.data(), picture.width, picture.height), bytes) &&
         fil_WriteNew(path, bytes);
}

bool rec_WritePgm(const rec_Frame& frame, const std::string& path) {
  const Bitmap& picture = frame.picture;
  // Header such as "P5\n320 200\n255\n", followed directly by the raw index bytes.
  std::string bytes = "P5\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  bytes.append(reinterpret_cast<const char*>(picture.pixels), PixelCount(picture));
  return fil_WriteWhole(path, bytes);
}
