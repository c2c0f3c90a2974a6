// Fixed-point numbers. Fixed8 is 8.8 fixed point in 32 bits: 8 fraction bits, the texel
// coordinates of the zoomer. Its arithmetic wraps modulo 2^32 instead of overflowing: the zoomer
// keeps only the low 16 bits of its texel index, which wrapping leaves exact.
#pragma once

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
