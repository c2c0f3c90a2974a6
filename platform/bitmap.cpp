/*
 * Creates, destroys, scales and copies 8-bit bitmaps. bmp_Conform pairs bmp_Create with bmp_Scale
 * to keep a caller's scratch bitmap at the size it needs, and bmp_Blit clips a rectangle to both
 * bitmaps before copying it row by row.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/fatal.h"

Bitmap* bmp_Create(int32_t width, int32_t height) {
  // Only the upper bound is checked; negative sizes pass and become 0 below.
  if (width > bmp_MaxSide || height > bmp_MaxSide) {
    char message[64];
    std::snprintf(message, sizeof message, "picture size %dx%d out of range", width, height);
    plg_RequestError(message);
  }
  auto* bitmap = new Bitmap;
  bitmap->width = std::max(width, 0);
  bitmap->height = std::max(height, 0);
  size_t bytes = size_t(bitmap->width) * size_t(bitmap->height);
  // One spare byte keeps the address valid (and distinct) for an empty bitmap.
  bitmap->memory.reset(new (bmp_PixelAlignment) uint8_t[bytes + 1]());
  bitmap->pixels = bitmap->memory.get();
  return bitmap;
}

int bmp_Destroy(Bitmap* bitmap) {
  delete bitmap;
  return 1;
}

const Bitmap& bmp_Conform(const Bitmap& picture, int32_t width, int32_t height, Bitmap*& scratch) {
  if (picture.width == width && picture.height == height) return picture;
  if (!scratch || scratch->width != width || scratch->height != height) {
    // Deleting a null scratch does nothing, so the first call needs no special case.
    bmp_Destroy(scratch);
    scratch = bmp_Create(width, height);
  }
  // The copy is rescaled on every call; only its memory is reused.
  bmp_Scale(picture, *scratch);
  return *scratch;
}

int bmp_Scale(const Bitmap& source, Bitmap& target) {
  if (target.width <= 0 || target.height <= 0) return 1;
  if (source.width <= 0 || source.height <= 0) {  // nothing to sample from
    std::memset(target.pixels, 0, size_t(target.width) * size_t(target.height));
    return 1;
  }
  double rx = double(source.width) / double(target.width);
  double ry = double(source.height) / double(target.height);
  // The source column of every target column, computed once per call instead of once per pixel.
  std::vector<int32_t> columns(size_t(target.width));
  // Source width 4 into target width 10 gives rx 0.4 and columns 0 0 0 1 1 2 2 2 3 3.
  for (int32_t j = 0; j < target.width; j++) columns[size_t(j)] = int32_t(rx * j);
  int32_t sampledRow = -1;
  for (int32_t i = 0; i < target.height; i++) {
    int32_t sy = int32_t(ry * i);
    uint8_t* targetRow = target.pixels + i * target.width;
    // Enlarging repeats rows: a row that samples the same source row as the one above is a copy.
    if (sy == sampledRow) {
      std::memcpy(targetRow, targetRow - target.width, size_t(target.width));
      continue;
    }
    sampledRow = sy;
    const uint8_t* sourceRow = source.pixels + sy * source.width;
    for (int32_t j = 0; j < target.width; j++) targetRow[j] = sourceRow[columns[size_t(j)]];
  }
  return 1;
}

namespace {

// Origins and sizes come from scripts; 64-bit arithmetic keeps the clipping free of overflow.
bool OriginBeyondEdge(const Bitmap& source, const Bitmap& target, int64_t sx, int64_t sy, int64_t dx,
                      int64_t dy) {
  // An origin exactly at the edge passes; clipping then leaves a width or height of 0.
  return sx > source.width || sy > source.height || dx > target.width || dy > target.height;
}

void ClipRectangle(const Bitmap& source, const Bitmap& target, int64_t& sx, int64_t& sy, int64_t& dx,
                   int64_t& dy, int64_t& w, int64_t& h) {
  // sx -3, dx 10 and w 8 become sx 0, dx 13, w still 8, before the far edges cut w.
  if (sx < 0) dx -= sx, sx = 0;
  if (sy < 0) dy -= sy, sy = 0;
  if (dx < 0) sx -= dx, dx = 0;
  if (dy < 0) sy -= dy, dy = 0;
  if (sx + w > source.width) w = source.width - sx;
  if (sy + h > source.height) h = source.height - sy;
  if (dx + w > target.width) w = target.width - dx;
  if (dy + h > target.height) h = target.height - dy;
}

}  // namespace

int bmp_Blit(const Bitmap& source, Bitmap& target, int32_t sourceX, int32_t sourceY, int32_t targetX,
             int32_t targetY, int32_t width, int32_t height) {
  int64_t sx = sourceX, sy = sourceY, dx = targetX, dy = targetY, w = width, h = height;
  if (OriginBeyondEdge(source, target, sx, sy, dx, dy)) return 0;
  ClipRectangle(source, target, sx, sy, dx, dy, w, h);
  // Moving one origin for the other's negative value can push it past an edge, so the check is
  // repeated; dx -5 with sx 0 turns sx to 5, beyond a 3-wide source.
  if (OriginBeyondEdge(source, target, sx, sy, dx, dy)) return 0;
  ClipRectangle(source, target, sx, sy, dx, dy, w, h);
  if (w <= 0) return 1;
  for (int64_t r = 0; r < h; r++)
    std::memmove(target.pixels + (dy + r) * target.width + dx, source.pixels + (sy + r) * source.width + sx,
                 size_t(w));
  return 1;
}
