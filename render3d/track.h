// Key-frame tracks: position tracks interpolate 3D points along Hermite curves whose tangents follow
// the Kochanek-Bartels rule with tension, continuity and bias 0; rotation tracks interpolate unit
// quaternions by spherical quadrangle interpolation between inner control quaternions. Every track
// loops over its key range. trk_Prepare fills in the tangents or inner quaternions once, after the
// keys are read; trk_Evaluate keeps no state. Values are single-precision floats; the math library
// runs in double precision and its results are rounded to float where they are stored. Keys with
// equal frames give non-finite values, never a crash.
#pragma once

#include <array>
#include <vector>

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// w is the scalar part.
struct Quat {
  float w = 1, x = 0, y = 0, z = 0;
};

// m[row][column].
using Mat3 = std::array<std::array<float, 3>, 3>;

// (a, A) (x) (b, B) = (ab - A.B, aB + bA + A x B).
Quat quat_Multiply(const Quat& a, const Quat& b);

// The rotation matrix of q, scaled by 2 / |q|^2 (a zero quaternion gives the identity).
Mat3 quat_ToMatrix(const Quat& q);

struct PositionKey {
  float frame = 0;
  Vec3 point;
  Vec3 incoming;  // tangent arriving at the key (DS)
  Vec3 outgoing;  // tangent leaving the key (DD)
};

struct RotationKey {
  float frame = 0;
  Quat value;
  Quat incoming;  // inner quaternion b
  Quat outgoing;  // inner quaternion a
  Quat spin;      // (-angle, axis) as stored, for telling turns of a full circle and more apart
};

struct PositionTrack {
  std::vector<PositionKey> keys;  // frames increasing
  bool looping = true;
};

struct RotationTrack {
  std::vector<RotationKey> keys;  // frames increasing; relative turns until prepared
  bool looping = true;
};

// A rotation key of a turn by angle radians about axis: the quaternion
// (cos(-angle / 2), sin(-angle / 2) axis) with the spin (-angle, axis).
RotationKey trk_RotationKey(float frame, float angle, Vec3 axis);

void trk_Prepare(PositionTrack& track);
// With three keys or more the keys are first made absolute: each turns on from the one before.
void trk_Prepare(RotationTrack& track);

// The point at time t (frames). An empty track gives the origin.
Vec3 trk_Evaluate(const PositionTrack& track, float t);
// The rotation matrix at time t. An empty track gives the identity.
Mat3 trk_Evaluate(const RotationTrack& track, float t);
