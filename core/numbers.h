// Number conversions shared by the engine, and the number rules the script's two expression
// languages (bracketed parameter expressions and picture scripts) have in common: how a literal is
// read, the constants e and pi, what counts as true, and the remainder and the power. Values are
// single-precision floats; constants and the power's steps are computed in double and rounded to
// float where stored. Floats become integers by truncation toward zero; a float that no 32-bit
// integer holds (too large, infinite, not a number) becomes INT32_MIN, the x86 "integer
// indefinite" value, so that script arithmetic never reaches undefined behaviour. Nothing fails.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

inline int32_t num_Trunc(double value) {
  constexpr double kLimit = 2147483648.0;  // 2^31
  if (!(value > -kLimit - 1 && value < kLimit)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Reads the number literal at text[at]: digits and points, up to the first character that is
// neither (not consumed; the end of text and a NUL byte end it too), and moves at past it. The
// value is a float updated digit by digit: before the first point value * 10 + d; every point
// starts the fraction again at tenths, so "1.2.3" reads as 1.5 and "." alone as 0. There is no
// sign and no exponent.
float num_ReadLiteral(std::string_view text, size_t& at);

// The words both languages read as numbers instead of names: "e" (exp(1) rounded to float) and
// "pi" (3.1415927). Compared case-sensitively; true with the value for one of them.
bool num_Constant(std::string_view word, float& value);

// A value is true when it truncates to a non-zero integer: 0.5 and -0.9 are false. Truth values
// are 1 and 0.
inline bool num_IsTrue(float value) { return num_Trunc(value) != 0; }
inline float num_Truth(bool value) { return value ? 1.f : 0.f; }

// "%": the integer remainder of the operands truncated to 32-bit integers, with the sign of x
// (-7 % 3 = -1, 7.9 % 2.5 = 1). A divisor that truncates to 0 gives 0, and so does -1, whose
// quotient of INT32_MIN would not fit.
inline float num_Remainder(float x, float y) {
  int32_t n = num_Trunc(x), d = num_Trunc(y);
  return (d == 0 || d == -1) ? 0.f : float(n % d);
}

// "^": exp(y * ln x) in double, rounded to float. A negative base (and 0 ^ 0) gives not-a-number,
// 0 ^ y gives 0 for y > 0. Which operand is evaluated first is each language's own rule.
inline float num_Power(float x, float y) { return float(std::exp(double(y) * std::log(double(x)))); }
