#include "plugins/image/mirror.h"

#include <cstring>

#include "platform/fatal.h"
#include "core/numbers.h"
#include "core/params.h"
#include "platform/bitmap.h"
#include "plugins/image/mixer_kernels.h"

namespace {

struct Size {
  int32_t width, height;
};

// The size of the picture each level mirrors, for a w x h surface.
Size TextureSize(int32_t level, int32_t w, int32_t h) {
  switch (level) {
    case 0: return {w, h / 2};
    case 1: return {w / 2, h};
    case 2: return {w / 2, h / 2};
    default: return {w, h};
  }
}

void CopyRow(const Bitmap& t, int32_t from, Bitmap& d, int32_t to) {
  std::memmove(d.pixels + size_t(to) * d.width, t.pixels + size_t(from) * t.width, size_t(t.width));
}

// target[x] = source[count - 1 - x] for source and target apart: the vector kernel where the
// processor has one, then eight pixels at a time as byte-swapped 64-bit words.
void CopyReversedApart(const uint8_t* source, uint8_t* target, int32_t count) {
  static const MixerKernels* const kernels = mix_Kernels();
  size_t done = kernels ? kernels->reverse(target, source, size_t(count)) : 0;
  for (int32_t x = int32_t(done); x < count; x++) {
    if (x + 8 <= count) {
      uint64_t word;
      std::memcpy(&word, source + count - 8 - x, sizeof word);
      word = __builtin_bswap64(word);
      std::memcpy(target + x, &word, sizeof word);
      x += 7;
    } else {
      target[x] = source[count - 1 - x];
    }
  }
}

// target[x] = source[count - 1 - x]. A picture mirrored onto itself (tex and in the same bitmap)
// is written pixel by pixel from the left, reading what the row has already become, as the row
// copies of levels 0 and 3 do.
void CopyReversed(const uint8_t* source, uint8_t* target, int32_t count) {
  auto from = reinterpret_cast<uintptr_t>(source), to = reinterpret_cast<uintptr_t>(target);
  if (from < to + uintptr_t(count) && to < from + uintptr_t(count)) {
    for (int32_t x = 0; x < count; x++) target[x] = source[count - 1 - x];
    return;
  }
  CopyReversedApart(source, target, count);
}

// Writes row y of t at row `to` of d, and its mirror image into the right end of that row.
void MirrorRow(const Bitmap& t, int32_t y, Bitmap& d, int32_t to) {
  const uint8_t* source = t.pixels + size_t(y) * t.width;
  uint8_t* row = d.pixels + size_t(to) * d.width;
  std::memmove(row, source, size_t(t.width));
  CopyReversed(source, row + d.width - t.width, t.width);
}

void ReverseRow(const Bitmap& t, int32_t y, Bitmap& d) {
  CopyReversed(t.pixels + size_t(y) * t.width, d.pixels + size_t(y) * d.width, d.width);
}

void Draw(int32_t level, const Bitmap& t, Bitmap& d) {
  int32_t h = d.height;
  switch (level) {
    case 0:
      for (int32_t y = 0; y < t.height; y++) CopyRow(t, y, d, y), CopyRow(t, y, d, h - 1 - y);
      break;
    case 1:
      for (int32_t y = 0; y < t.height; y++) MirrorRow(t, y, d, y);
      break;
    case 2:
      for (int32_t y = 0; y < t.height; y++) MirrorRow(t, y, d, y), MirrorRow(t, y, d, h - 1 - y);
      break;
    case 3:
      for (int32_t y = 0; y < h; y++) CopyRow(t, h - 1 - y, d, y);
      break;
    case 4:
      for (int32_t y = 0; y < h; y++) ReverseRow(t, y, d);
      break;
  }
}

}  // namespace

Mirror::Mirror(Definition& built)
    : Stream(built),
      in_(lst_GetStream(built, kIn)),
      tex_(lst_GetStream(built, kTex)),
      level_(lst_GetValue(built, kLevel, 2)) {}

Mirror::~Mirror() { bmp_Destroy(scratch_); }

Bitmap* Mirror::AnswerStream(int32_t width, int32_t height) {
  int32_t level = num_Trunc(level_->RequestValue());
  if (level < 0 || level > 4) plg_RequestError("unknown level request");
  Size wanted = TextureSize(level, width, height);
  Bitmap* texture = plg_RequestPicture(*tex_, wanted.width, wanted.height);
  Bitmap* surface = plg_RequestPicture(*in_, width, height);
  Size fits = TextureSize(level, surface->width, surface->height);
  Draw(level, bmp_Conform(*texture, fits.width, fits.height, scratch_), *surface);
  return surface;
}
