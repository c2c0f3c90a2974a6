/*
 * Turns a height picture into lookup offsets by central differences, visiting only the inner
 * texels, where all four neighbours exist.
 */
#include "render3d/bump.h"

#include "platform/bitmap.h"

void bump_Build(const Bitmap& heights, BumpTable& table) {
  constexpr int32_t n = BumpTable::kSide;
  // Clearing first is what leaves the border and any rejected picture at 0.
  table.offsets.fill(0);
  if (heights.width != n || heights.height != n || !heights.pixels) return;
  for (int32_t y = 1; y < n - 1; y++)
    for (int32_t x = 1; x < n - 1; x++) {
      int32_t dx = heights.at(x - 1, y) - heights.at(x + 1, y);
      int32_t dy = heights.at(x, y - 1) - heights.at(x, y + 1);
      table.offsets[size_t(y * n + x)] = dx + n * dy;
    }
}
