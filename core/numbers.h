// Number conversions shared by the engine. Floats become integers by truncation toward zero; a
// float that no 32-bit integer holds (too large, infinite, not a number) becomes INT32_MIN, the
// x86 "integer indefinite" value, so that script arithmetic never reaches undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

inline int32_t num_Trunc(double value) {
  constexpr double kLimit = 2147483648.0;  // 2^31
  if (!(value > -kLimit - 1 && value < kLimit)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
