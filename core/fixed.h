// Fixed-point numbers. Fixed8 is 8.8 fixed point in 32 bits: 8 fraction bits, the texel
// coordinates of the zoomer. Its arithmetic wraps modulo 2^32 instead of overflowing: the zoomer
// keeps only the low 16 bits of its texel index, which wrapping leaves exact.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/numbers.h"

struct Fixed8 {
  static constexpr int kFractionBits = 8;
  uint32_t raw = 0;

  static constexpr int64_t kOne = int64_t(1) << kFractionBits;

  static constexpr Fixed8 FromRaw(int64_t raw) { return {uint32_t(raw)}; }
  // Set-up arithmetic on raw 8.8 values in 64 bits, before a walk takes them modulo 2^32.
  static constexpr int64_t RawOf(int64_t integer) { return integer * kOne; }
  // Truncated; a value no 32-bit raw holds (not a number, too large) gives INT32_MIN, as num_Trunc.
  static int64_t RawOf(double value) { return num_Trunc(value * double(kOne)); }
  // The product of two raw 8.8 values, in 8.8 (the shift rounds toward minus infinity).
  static constexpr int64_t RawProduct(int64_t a, int64_t b) { return (a * b) >> kFractionBits; }
  constexpr Fixed8& operator+=(Fixed8 step) {
    raw += step.raw;
    return *this;
  }
  // The integer part: bits 8 and up (exact in its low 24 bits, which is all the zoomer uses).
  constexpr uint32_t IntegerBits() const { return raw >> kFractionBits; }
  // The value with its fraction cleared, still in 8.8.
  constexpr uint32_t WholeBits() const { return raw & ~uint32_t(0xff); }
};

// Fixed16 is 16.16 fixed point in 32 bits: 16 fraction bits, the scene renderer's edge positions
// and lightmap texel coordinates. Sums wrap modulo 2^32 like Fixed8's, so an edge stepped by a
// slope too steep for 32 bits still lands exactly on every row whose position fits. Conversions
// take a value already scaled by 2^16 and truncate it toward zero; a value beyond the 64-bit range
// or not a number gives 0.
struct Fixed16 {
  static constexpr int kFractionBits = 16;
  static constexpr double kOne = 65536.0;
  int32_t raw = 0;

  // Modulo 2^32.
  static Fixed16 Wrapped(double scaled) {
    double whole = std::trunc(scaled);
    if (!(whole > -9.0e18 && whole < 9.0e18)) return {0};
    return {int32_t(uint32_t(uint64_t(int64_t(whole))))};
  }
  // Clamped to the 32-bit range.
  static Fixed16 Saturated(double scaled) {
    if (!(scaled == scaled)) return {0};
    if (scaled <= -2147483648.0) return {INT32_MIN};
    if (scaled >= 2147483647.0) return {INT32_MAX};
    return {int32_t(scaled)};
  }
  constexpr Fixed16& operator+=(Fixed16 step) {
    raw = int32_t(uint32_t(raw) + uint32_t(step.raw));
    return *this;
  }
  // The integer part rounded down (an arithmetic shift).
  constexpr int32_t Floor() const { return raw >> kFractionBits; }
};
