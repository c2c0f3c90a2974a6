// Bump tables: for every texel of a 256 x 256 height picture, the offset by which its slopes move
// a lookup into another 256 x 256 image: dx + 256 x dy, where dx is the height on the left minus
// the height on the right and dy the height above minus the height below. The border rows and
// columns have no neighbours on one side and hold 0. Entry (x, y) is offsets[y * 256 + x].
#pragma once

#include <array>
#include <cstdint>

struct Bitmap;

struct BumpTable {
  static constexpr int32_t kSide = 256;
  std::array<int32_t, kSide * kSide> offsets{};
};

// The table of a 256 x 256 picture; a picture of another size gives a table of zeros.
void bump_Build(const Bitmap& heights, BumpTable& table);
