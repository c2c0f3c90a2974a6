// WideFixed16: 16.16 fixed point for the edge walkers of the fillers (triangles and the vector
// animations' polygons), 16 fraction bits held in a 64-bit signed integer. The wide integer part
// lets an edge between any two coordinates up to 2^40 apart step without overflow; values that
// stay within 32-bit 16.16 come out exactly as 32-bit arithmetic would give them.
// (Not core/fixed.h's Fixed16, the 32-bit one of the scene renderer: two types of one name in one
// program would break the one-definition rule, and an unoptimised build then mixes their code.)
#pragma once

#include <cstdint>

struct WideFixed16 {
  static constexpr int kFractionBits = 16;
  static constexpr int64_t kOne = int64_t(1) << kFractionBits;
  static constexpr int64_t kHalf = kOne / 2;
  int64_t raw = 0;

  // An integer with one half added, so that the integer part of a walk rounds instead of
  // truncating.
  static constexpr WideFixed16 WithHalf(int64_t value) { return {value * kOne + kHalf}; }
  // The change per row from one integer to another over rows > 0, truncated toward zero.
  static constexpr WideFixed16 Slope(int64_t from, int64_t to, int64_t rows) { return {(to - from) * kOne / rows}; }

  // The integer part, rounded toward minus infinity (an arithmetic shift).
  constexpr int64_t Floor() const { return raw >> kFractionBits; }
  constexpr WideFixed16& operator+=(WideFixed16 step) {
    raw += step.raw;
    return *this;
  }
  constexpr WideFixed16 operator*(int64_t times) const { return {raw * times}; }
};

static_assert(WideFixed16::WithHalf(-3).Floor() == -3 && WideFixed16::Slope(0, -1, 2).raw == -32768);
