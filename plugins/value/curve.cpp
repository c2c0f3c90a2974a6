#include "plugins/value/curve.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

namespace {

constexpr float kSixth = 0.16666667f;  // 1/6 in single precision

// Natural spline ends: the second derivative is 0 at the first and the last knot.
// The second derivatives M[1 .. n] at the n = m - 2 inner knots of z solve, for k = 1 .. n,
//   0.5 M[k-1] + 2 M[k] + 0.5 M[k+1] = 3 (z[k-1] - 2 z[k] + z[k+1]),
// a diagonally dominant tridiagonal system. Gaussian elimination without pivoting, row by row,
// then back substitution; every entry the elimination leaves 0 is skipped, which changes no value.
std::vector<float> SecondDerivatives(const std::vector<float>& z) {
  size_t m = z.size(), n = m - 2;
  std::vector<float> diagonal(n + 1), rhs(n + 1), second(m, 0.f);
  for (size_t k = 1; k <= n; k++) {
    diagonal[k] = 2;
    rhs[k] = 3 * (z[k - 1] - 2 * z[k] + z[k + 1]);
  }
  for (size_t k = 1; k < n; k++) {
    float factor = 0.5f / diagonal[k];
    diagonal[k + 1] -= factor * 0.5f;
    rhs[k + 1] -= factor * rhs[k];
  }
  second[n] = rhs[n] / diagonal[n];
  for (size_t k = n - 1; k >= 1; k--) second[k] = (rhs[k] - 0.5f * second[k + 1]) / diagonal[k];
  return second;
}

void BuildSpline(Curve& curve, const std::vector<float>& z) {
  std::vector<float> second = SecondDerivatives(z);
  size_t segments = z.size() - 1;
  curve.a.resize(segments), curve.b.resize(segments), curve.c.resize(segments), curve.d.resize(segments);
  for (size_t k = 0; k < segments; k++) {
    curve.a[k] = z[k];
    curve.b[k] = z[k + 1] - z[k] - (2 * second[k] + second[k + 1]) * kSixth;
    curve.c[k] = second[k] * 0.5f;
    curve.d[k] = (second[k + 1] - second[k]) * kSixth;
  }
}

// The knots of the closed spline: y[num-2], y[num-1], y[0] ... y[num-1], y[0], y[1], y[2].
std::vector<float> ClosedKnots(std::span<const float> y) {
  size_t num = y.size();
  std::vector<float> z;
  z.reserve(num + 5);
  z.push_back(y[num - 2]);
  z.push_back(y[num - 1]);
  z.insert(z.end(), y.begin(), y.end());
  for (size_t i = 0; i < 3; i++) z.push_back(y[i % num]);
  return z;
}

void BuildPolyline(Curve& curve, std::span<const float> y) {
  curve.y.assign(y.begin(), y.end());
  curve.delta.resize(y.size());
  for (size_t i = 0; i + 1 < y.size(); i++) curve.delta[i] = y[i + 1] - y[i];
  curve.delta.back() = y.front() - y.back();
}

float Cubic(const Curve& curve, size_t s, float u) {
  float u2 = u * u, u3 = u2 * u;
  return curve.a[s] + curve.b[s] * u + curve.c[s] * u2 + curve.d[s] * u3;
}

// Where t falls on a closed curve: the whole periods dropped, the segment number counted from t = 0
// (forwards, or backwards from the end for t < 0) and the position in it. fmod keeps the count
// exact for times beyond the 32-bit integers.
struct Place {
  int32_t segment;
  float u;
};
Place ClosedPlace(float t, int32_t num) {
  float whole = std::fabs(std::trunc(t));
  auto turns = int32_t(std::fmod(double(whole), double(num)));
  float frac = std::fabs(t) - whole;
  if (t >= 0) return {turns, frac};
  return {num - turns - 1, 1 - frac};
}

}  // namespace

std::vector<float> crv_ReadPoints(const char* text, int32_t num) {
  std::vector<float> points(size_t(num), 0.f);
  const char* at = text;
  for (size_t i = 0; i < points.size(); i++) {
    while (*at == ' ') at++;
    if (!*at) break;
    const char* end = at;
    while (*end && *end != ' ') end++;
    std::string word(at, end);
    points[i] = std::strtof(word.c_str(), nullptr);
    at = end;
  }
  return points;
}

std::optional<Curve> crv_Build(int32_t type, std::span<const float> points) {
  int32_t least = type == crv_Natural || type == crv_Closed ? 3 : 2;
  if (type < crv_Natural || type > crv_ClosedLine || points.size() < size_t(least) ||
      points.size() > size_t(crv_MaxPoints))
    return std::nullopt;
  Curve curve;
  curve.type = type;
  curve.num = int32_t(points.size());
  try {
    if (type == crv_Natural) BuildSpline(curve, std::vector<float>(points.begin(), points.end()));
    if (type == crv_Closed) BuildSpline(curve, ClosedKnots(points));
    if (type == crv_Clamped || type == crv_ClosedLine) BuildPolyline(curve, points);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return curve;
}

float crv_At(const Curve& curve, float t) {
  int32_t num = curve.num;
  bool closed = curve.type == crv_Closed || curve.type == crv_ClosedLine;
  if (std::isnan(t) || (closed && std::isinf(t))) t = 0;
  switch (curve.type) {
    case crv_Natural: {
      if (t >= float(num - 1)) return Cubic(curve, size_t(num - 2), 1);
      if (t < 0) return Cubic(curve, 0, 0);
      auto s = int32_t(t);
      return Cubic(curve, size_t(s), t - float(s));
    }
    case crv_Closed: {
      // The padded knots put y[num-1] .. y[0] in segment 1: one segment on from the polyline's.
      Place place = ClosedPlace(t, num);
      return Cubic(curve, size_t(place.segment + 1), place.u);
    }
    case crv_Clamped: {
      if (t >= float(num - 1)) return curve.y[size_t(num - 1)];
      if (t < 0) return curve.y[0];
      auto s = int32_t(t);
      return curve.y[size_t(s)] + (t - float(s)) * curve.delta[size_t(s)];
    }
    default: {
      Place place = ClosedPlace(t, num);
      return curve.y[size_t(place.segment)] + place.u * curve.delta[size_t(place.segment)];
    }
  }
}
