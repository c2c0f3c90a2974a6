// Curves through the points y0 ... y(num-1) placed at t = 0, 1, 2, ...: a natural cubic spline
// (type 0), a closed cubic spline (type 1), a clamped polyline (type 2) and a closed polyline
// (type 3). Types 0 and 2 hold their first point before t = 0 and their last from t = num - 1 on;
// types 1 and 3 repeat with period num (type 1 passes y[(k - 1) mod num] at t = k, one behind
// type 3). Splines are tables of cubic segments a + b u + c u^2 + d u^3 in 32-bit floats; the
// closed spline is the natural spline through the points padded cyclically to num + 5 knots. A
// time that is not a number (or infinite, for the closed curves) counts as 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

enum crv_Type : int32_t { crv_Natural = 0, crv_Closed = 1, crv_Clamped = 2, crv_ClosedLine = 3 };

// The most points a curve takes: its table is a few floats per point.
inline constexpr int32_t crv_MaxPoints = 1 << 20;

struct Curve {
  int32_t type = crv_Natural;
  int32_t num = 0;                   // points
  std::vector<float> y, delta;       // polylines: the points and the step to the next (the last closes)
  std::vector<float> a, b, c, d;     // splines: one cubic per segment
};

// The first num space-separated words of text as numbers (the leading number of each word, "%f"
// style; a word that is none is 0). Words missing at the end of the text are 0 as well.
std::vector<float> crv_ReadPoints(const char* text, int32_t num);

// The curve of a type (0-3) through at least 3 (splines) or 2 (polylines) and at most
// crv_MaxPoints points; none when the table cannot be made.
std::optional<Curve> crv_Build(int32_t type, std::span<const float> points);

float crv_At(const Curve& curve, float t);
