// Portable math for the content generators: sine, cosine, tangent, arc tangent, exponentials,
// logarithm, power and tanh as plain polynomial series in double precision. The C library's
// versions may round their last bit differently depending on the processor's code path (glibc
// picks FMA variants at run time); these use only +, -, *, /, floor, rounding and exact power-of-two
// scaling, so the generated pictures and sound are the same bytes on every x86-64 machine.
// Accuracy is about 1e-8 relative, far below what 8-bit pixels or 16-bit sound can show.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

inline constexpr double pmath_Pi = 3.14159265358979323846;

// A repeatable pseudo-random number in [0, 1) for an integer and a seed: a 32-bit integer hash
// (xor-shift-multiply finaliser), its top 24 bits as the fraction.
inline double pmath_Hash(uint32_t n, uint32_t seed) {
  uint32_t h = n * 0x9e3779b1u ^ seed * 0x85ebca77u;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return double(h >> 8) / 16777216.0;
}

// Sine by its Taylor series on [-pi/2, pi/2] after folding the argument there.
inline double pmath_Sin(double x) {
  constexpr double kTwoPi = 2 * pmath_Pi, kHalfPi = pmath_Pi / 2;
  double r = x - std::nearbyint(x * (1 / kTwoPi)) * kTwoPi;
  if (r > kHalfPi) r = pmath_Pi - r;
  else if (r < -kHalfPi) r = -pmath_Pi - r;
  double r2 = r * r;
  return r * (1 + r2 * (-1 / 6.0 + r2 * (1 / 120.0 + r2 * (-1 / 5040.0 + r2 * (1 / 362880.0 + r2 * (-1 / 39916800.0))))));
}
inline double pmath_Cos(double x) { return pmath_Sin(x + pmath_Pi / 2); }
inline double pmath_Tan(double x) { return pmath_Sin(x) / pmath_Cos(x); }

// 2^x: the integer part exactly, as a power of two built from its bits; the fraction by the series
// of e^(f ln 2), within 1e-9 on [0, 1).
inline double pmath_Exp2(double x) {
  if (x < -1000) return 0;  // also keeps the power of two a normal number
  if (x > 1000) x = 1000;
  double whole = std::floor(x);
  double y = (x - whole) * 0.6931471805599453;
  double p = 1 + y * (1 + y * (1 / 2.0 + y * (1 / 6.0 + y * (1 / 24.0 + y * (1 / 120.0 + y * (1 / 720.0 +
             y * (1 / 5040.0 + y * (1 / 40320.0 + y * (1 / 362880.0 + y / 3628800.0)))))))));
  return p * std::bit_cast<double>(uint64_t(int64_t(whole) + 1023) << 52);
}
inline double pmath_Exp(double x) { return pmath_Exp2(x * 1.4426950408889634); }

// Natural logarithm of x > 0: x = m * 2^e with m in [0.707, 1.414], ln m = 2 atanh((m-1)/(m+1)).
inline double pmath_Log(double x) {
  if (x <= 0) return -1e300;
  int e = 0;
  double m = std::frexp(x, &e);  // exact: m in [0.5, 1)
  if (m < 0.7071067811865476) m *= 2, e--;
  double s = (m - 1) / (m + 1), s2 = s * s;
  double atanh = s * (1 + s2 * (1 / 3.0 + s2 * (1 / 5.0 + s2 * (1 / 7.0 + s2 * (1 / 9.0 + s2 * (1 / 11.0 + s2 / 13.0))))));
  return 2 * atanh + e * 0.6931471805599453;
}
inline double pmath_Pow(double base, double exponent) { return pmath_Exp(exponent * pmath_Log(base)); }

inline double pmath_Tanh(double x) {
  if (x > 20) return 1;
  if (x < -20) return -1;
  double e = pmath_Exp(2 * x);
  return (e - 1) / (e + 1);
}

// Arc tangent of y/x in (-pi, pi]: the ratio folded into [0, tan(pi/8)] and a Taylor series.
inline double pmath_Atan2(double y, double x) {
  double ax = std::fabs(x), ay = std::fabs(y);
  if (ax == 0 && ay == 0) return 0;
  bool swapped = ay > ax;
  double t = swapped ? ax / ay : ay / ax;  // 0..1
  double base = 0;
  if (t > 0.41421356237309503) base = pmath_Pi / 4, t = (t - 1) / (t + 1);
  double t2 = t * t;
  double a = base + t * (1 + t2 * (-1 / 3.0 + t2 * (1 / 5.0 + t2 * (-1 / 7.0 + t2 * (1 / 9.0 + t2 * (-1 / 11.0 +
             t2 * (1 / 13.0 + t2 * (-1 / 15.0 + t2 / 17.0))))))));
  if (swapped) a = pmath_Pi / 2 - a;
  if (x < 0) a = pmath_Pi - a;
  return y < 0 ? -a : a;
}
