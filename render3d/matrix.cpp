/*
 * Identity, product and inverse of the renderer's 4 x 4 matrices; the inverse relies on the rigid
 * layout the header describes and rebuilds only the rotation part and the translation row.
 */
#include "render3d/matrix.h"

#include <cmath>

Mat4 mat_Identity() {
  Mat4 identity;
  for (int i = 0; i < 4; i++) identity.m[i][i] = 1;
  return identity;
}

Mat4 mat_Multiply(const Mat4& a, const Mat4& b) {
  Mat4 product;
  // Each entry is row i of a dotted with column j of b, so a's transform applies first.
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      product.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return product;
}

bool mat_Invert(const Mat4& matrix, Mat4& inverse) {
  const auto& a = matrix.m;
  float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  // Expanding along row 0 reuses the cofactors c00-c02, which then become column 0 of the inverse.
  float determinant = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  if (determinant == 0 || std::isnan(determinant)) return false;
  // The matrix starts as zeros, so column 3 of rows 0-2 stays 0.
  Mat4 r;
  // The adjugate is the transposed matrix of cofactors.
  r.m[0][0] = c00 / determinant;
  r.m[1][0] = c01 / determinant;
  r.m[2][0] = c02 / determinant;
  r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / determinant;
  r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / determinant;
  r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / determinant;
  r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / determinant;
  r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / determinant;
  r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / determinant;
  // With an identity rotation and translation (5, 0, 0), row 3 becomes (-5, 0, 0).
  for (int j = 0; j < 3; j++)
    r.m[3][j] = -(a[3][0] * r.m[0][j] + a[3][1] * r.m[1][j] + a[3][2] * r.m[2][j]);
  r.m[3][3] = 1;
  inverse = r;
  return true;
}
