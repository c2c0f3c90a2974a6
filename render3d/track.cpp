// Sections: quaternion arithmetic; position tracks; rotation tracks (preparing, interpolating).
#include "render3d/track.h"

#include <cmath>
#include <cstddef>
#include <optional>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kInverseTwoPi = 0.15915494309189535;
// Neighbouring keys whose spins differ by more than this (just below 2 pi) turn by a full circle
// or more: their logarithm difference would take the short way, so the spin axis is used instead.
constexpr double kFullTurnLimit = 6.283184307179586;
constexpr double kQuarterTurn = 1.5707964;
// Below this 1 - cos(angle) the interpolations fall back to straight blending.
constexpr double kNearlyParallel = 1e-6;

// ---- Quaternion arithmetic -------------------------------------------------------------------

float Dot(const Quat& a, const Quat& b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

float Length(const Vec3& v) { return float(std::sqrt(double(v.x * v.x + v.y * v.y + v.z * v.z))); }

Vec3 Scaled(const Vec3& v, float k) { return {v.x * k, v.y * k, v.z * k}; }
Vec3 ScaledByConstant(const Vec3& v, double k) { return {float(v.x * k), float(v.y * k), float(v.z * k)}; }
Vec3 Plus(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 VectorPart(const Quat& q) { return {q.x, q.y, q.z}; }

// (w, -x, -y, -z) / |q|: the same rotation as -q seen from the other side of the sphere.
Quat NormalisedConjugate(const Quat& q) {
  auto length = float(std::sqrt(double(Dot(q, q))));
  return {q.w / length, -q.x / length, -q.y / length, -q.z / length};
}

// The logarithm of a^-1 (x) b, scaled so that exp gives back the turn from a to b.
Vec3 LogDifference(const Quat& a, const Quat& b) {
  float norm = Dot(a, a);
  if (norm == 0) norm = 1;
  Quat inverse{a.w / norm, -a.x / norm, -a.y / norm, -a.z / norm};
  Quat r = quat_Multiply(inverse, b);
  float c = Dot(a, b);
  float s = Length(VectorPart(r));
  float phi = c == 0 ? float(kQuarterTurn) : float(std::atan(double(s / c)));
  if (s != 0) phi = phi / s;
  return Scaled(VectorPart(r), phi);
}

Quat Exp(const Vec3& g) {
  float theta = Length(g);
  float k = theta <= 0 ? 1.0f : float(std::sin(double(theta)) / theta);
  return {float(std::cos(double(theta))), g.x * k, g.y * k, g.z * k};
}

// ---- Position tracks -------------------------------------------------------------------------

// Tangents of key c from its neighbours p and x; frames that wrap around the loop are moved on by
// the last key's frame so that they follow c.
void ApplyTangentRule(std::vector<PositionKey>& keys, size_t p, size_t c, size_t x, float last) {
  float tp = keys[p].frame, tc = keys[c].frame, tx = keys[x].frame;
  if (tp <= tc) {
    if (tc > tx) tx += last;
  } else {
    tc += last;
    tx += last;
  }
  Vec3 sum = Plus(Minus(keys[c].point, keys[p].point), Minus(keys[x].point, keys[c].point));
  keys[c].incoming = Scaled(sum, (tc - tp) / (tx - tp));
  keys[c].outgoing = Scaled(sum, (tx - tc) / (tx - tp));
}

// Where t falls on a looping track of two keys or more: the segment and the position in it, or the
// key that stands for a time beyond the ends.
struct Place {
  size_t key = 0;  // segment start, or the key itself when atKey
  bool atKey = false;
  float u = 0;
};

template <class Key>
Place Locate(const std::vector<Key>& keys, bool looping, float t) {
  size_t last = keys.size() - 1;
  float first = keys[0].frame, end = keys[last].frame;
  if (looping) t = float(std::fmod(double(t), double(end - first))) + first;
  if (t < first) return {0, true};
  if (t > end) return {last, true};
  size_t i = 0;
  while (i + 1 < last && !(t <= keys[i + 1].frame)) i++;
  return {i, false, (t - keys[i].frame) / (keys[i + 1].frame - keys[i].frame)};
}

// ---- Rotation tracks -------------------------------------------------------------------------

// Inner quaternions of key c from its neighbours (either may be absent).
void SetInnerQuaternions(std::vector<RotationKey>& keys, std::optional<size_t> p, size_t c, std::optional<size_t> x) {
  const RotationKey& current = keys[c];
  Vec3 gPrev, gNext;
  if (p) {
    if (std::fabs(current.spin.w - keys[*p].spin.w) <= kFullTurnLimit) {
      Quat previous = keys[*p].value;
      if (Dot(previous, current.value) < 0) previous = NormalisedConjugate(previous);
      gPrev = LogDifference(previous, current.value);
    } else {
      gPrev = ScaledByConstant(VectorPart(current.spin), kQuarterTurn);
    }
  }
  if (x) {
    if (std::fabs(keys[*x].spin.w - current.spin.w) <= kFullTurnLimit) {
      Quat next = keys[*x].value;
      if (Dot(next, current.value) < 0) next = NormalisedConjugate(next);
      gNext = LogDifference(current.value, next);
    } else {
      gNext = ScaledByConstant(VectorPart(keys[*x].spin), kQuarterTurn);
    }
  }
  if (!p) gPrev = gNext;
  if (!x) gNext = gPrev;
  float alpha = 1, beta = 1;
  if (p && x) {
    float h = (keys[*x].frame - keys[*p].frame) / 2;
    alpha = (current.frame - keys[*p].frame) / h;
    beta = (keys[*x].frame - current.frame) / h;
  }
  Vec3 in = Scaled(Plus(Scaled(gNext, beta / 2 - 1), Scaled(gPrev, beta / 2)), 0.5f);
  Vec3 out = Scaled(Minus(Scaled(gPrev, 1 - alpha / 2), Scaled(gNext, alpha / 2)), 0.5f);
  keys[c].incoming = quat_Multiply(current.value, Exp(in));
  keys[c].outgoing = quat_Multiply(current.value, Exp(out));
}

// Spherical interpolation from a to b by u with k extra half turns. The shortest-path form turns
// b round when the two lie on opposite sides of the sphere; the plain form keeps the sign, so a
// turn of more than half a circle goes the long way, as the spin says.
template <bool kShortestPath>
Quat Interpolate(const Quat& a, const Quat& b, float u, float k) {
  float c = Dot(a, b);
  float sign = 1;
  if (kShortestPath && c < 0) {
    sign = -1;
    c = -c;
  }
  float wa = 1 - u, wb = u;
  if (1 - (kShortestPath ? c : std::fabs(c)) >= kNearlyParallel) {
    auto phi = float(std::acos(double(c)));
    auto psi = float((phi + k * kPi) * u);
    double sinPhi = std::sin(double(phi));
    wb = float(std::sin(double(psi)) / sinPhi);
    wa = float(std::sin(double(phi - psi)) / sinPhi);
  }
  wb = wb * sign;
  return {a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb};
}

template <bool kShortestPath>
Quat Squad(const RotationKey& from, const RotationKey& to, float u, float k) {
  Quat outer = Interpolate<kShortestPath>(from.value, to.value, u, k);
  Quat inner = Interpolate<kShortestPath>(from.outgoing, to.incoming, u, k);
  return Interpolate<kShortestPath>(outer, inner, 2 * u * (1 - u), 0);
}

}  // namespace

Quat quat_Multiply(const Quat& a, const Quat& b) {
  return {a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z), a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y),
          a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z), a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x)};
}

Mat3 quat_ToMatrix(const Quat& q) {
  float sum = Dot(q, q);
  float s = sum == 0 ? 1.0f : 2 / sum;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  return {{{1 - s * (yy + zz), s * (xy + wz), s * (xz - wy)},
           {s * (xy - wz), 1 - s * (xx + zz), s * (yz + wx)},
           {s * (xz + wy), s * (yz - wx), 1 - s * (xx + yy)}}};
}

RotationKey trk_RotationKey(float frame, float angle, Vec3 axis) {
  double half = -angle * 0.5;
  double sine = std::sin(half);
  RotationKey key;
  key.frame = frame;
  key.value = {float(std::cos(half)), float(sine * axis.x), float(sine * axis.y), float(sine * axis.z)};
  key.spin = {-angle, axis.x, axis.y, axis.z};
  key.incoming = key.outgoing = key.value;
  return key;
}

void trk_Prepare(PositionTrack& track) {
  std::vector<PositionKey>& keys = track.keys;
  size_t n = keys.size();
  if (n == 2) {
    keys[0].outgoing = keys[1].incoming = Minus(keys[1].point, keys[0].point);
  } else if (n >= 3) {
    float last = keys[n - 1].frame;
    for (size_t i = 1; i + 1 < n; i++) ApplyTangentRule(keys, i - 1, i, i + 1, last);
    ApplyTangentRule(keys, n - 2, 0, 1, last);
    ApplyTangentRule(keys, n - 2, n - 1, 1, last);
  }
}

void trk_Prepare(RotationTrack& track) {
  std::vector<RotationKey>& keys = track.keys;
  size_t n = keys.size();
  if (n < 2) return;
  if (n >= 3) {
    for (size_t i = 1; i < n; i++) {
      keys[i].value = quat_Multiply(keys[i - 1].value, keys[i].value);
      keys[i].spin = quat_Multiply(keys[i - 1].spin, keys[i].spin);
    }
  }
  for (size_t i = 1; i + 1 < n; i++) SetInnerQuaternions(keys, i - 1, i, i + 1);
  SetInnerQuaternions(keys, std::nullopt, 0, 1);
  SetInnerQuaternions(keys, n - 2, n - 1, std::nullopt);
}

Vec3 trk_Evaluate(const PositionTrack& track, float t) {
  const std::vector<PositionKey>& keys = track.keys;
  if (keys.empty()) return {};
  if (keys.size() < 2) return keys[0].point;
  Place place = Locate(keys, track.looping, t);
  if (place.atKey) return keys[place.key].point;
  const PositionKey& a = keys[place.key];
  const PositionKey& b = keys[place.key + 1];
  float u = place.u, u2 = u * u, u3 = u2 * u;
  float h1 = 2 * u3 - 3 * u2 + 1, h2 = -2 * u3 + 3 * u2, h3 = u3 - 2 * u2 + u, h4 = u3 - u2;
  return Plus(Plus(Scaled(a.point, h1), Scaled(b.point, h2)), Plus(Scaled(a.outgoing, h3), Scaled(b.incoming, h4)));
}

Mat3 trk_Evaluate(const RotationTrack& track, float t) {
  const std::vector<RotationKey>& keys = track.keys;
  if (keys.empty()) return quat_ToMatrix({});
  if (keys.size() < 2) return quat_ToMatrix(keys[0].value);
  Place place = Locate(keys, track.looping, t);
  if (place.atKey) return quat_ToMatrix(keys[place.key].value);
  const RotationKey& a = keys[place.key];
  const RotationKey& b = keys[place.key + 1];
  // Whole turns between the keys' spins, and whether what is left is at most half a turn.
  float delta = b.spin.w - a.spin.w;
  auto turns = float(std::trunc(delta * kInverseTwoPi));
  auto rest = float(std::fabs(delta - turns * kTwoPi));
  Quat q = rest <= kPi ? Squad<true>(a, b, place.u, turns) : Squad<false>(a, b, place.u, turns);
  return quat_ToMatrix(q);
}
