// 4 x 4 float matrices of the scene renderer, in the row-vector convention: a point is the row
// (x, y, z, 1) multiplied on the left, row 3 holds the translation, and A x B applies A first.
// Scene matrices are rigid: a rotation part (rows 0-2, columns 0-2), a translation row and a last
// column of (0, 0, 0, 1).
#pragma once

#include <array>

struct Mat4 {
  std::array<std::array<float, 4>, 4> m{};
};

Mat4 mat_Identity();
Mat4 mat_Multiply(const Mat4& a, const Mat4& b);

// The inverse of a matrix of the form above: the rotation part by adjugate and determinant, the
// translation row as -(t x inverse rotation), the last column (0, 0, 0, 1). False, leaving inverse
// as it was, when the rotation part has no inverse (a determinant of 0 or not a number).
bool mat_Invert(const Mat4& matrix, Mat4& inverse);
