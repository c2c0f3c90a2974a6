// Key-frame tracks and quaternions: position tracks (one key, a straight chord at constant speed,
// looping times, smooth passage through keys), quaternion matrices against the axis-angle
// formula, and rotation tracks (constant turning speed, keys relative to the key before, turns
// beyond a full circle following their spin).
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "render3d/track.h"

namespace {

constexpr double kPi = 3.141592653589793;

PositionTrack MakePositionTrack(const std::vector<std::pair<float, Vec3>>& keys) {
  PositionTrack track;
  for (const auto& [frame, point] : keys) track.keys.push_back({frame, point, {}, {}});
  trk_Prepare(track);
  return track;
}

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

void ExpectNear(const Mat3& actual, const Mat3& expected, float tolerance, const std::string& what) {
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) EXPECT_NEAR(actual[r][c], expected[r][c], tolerance) << what << " [" << r << "][" << c << "]";
}

// The turn by angle about the unit axis a, for column vectors: cos I + sin [a]x + (1 - cos) a a^T.
Mat3 AxisAngle(Vec3 a, double angle) {
  double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  return {{{float(c + k * a.x * a.x), float(k * a.x * a.y - s * a.z), float(k * a.x * a.z + s * a.y)},
           {float(k * a.y * a.x + s * a.z), float(c + k * a.y * a.y), float(k * a.y * a.z - s * a.x)},
           {float(k * a.z * a.x - s * a.y), float(k * a.z * a.y + s * a.x), float(c + k * a.z * a.z)}}};
}

Mat3 Product(const Mat3& a, const Mat3& b) {
  Mat3 p{};
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) p[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
  return p;
}

// A rotation track as the scene reader makes it: key 0 the identity with spin (-0, 0, 0, 0), the
// other keys turns by (angle, axis) relative to the key before.
RotationTrack MakeRotationTrack(const std::vector<std::pair<float, float>>& turnsAboutZ) {
  RotationTrack track;
  track.keys.push_back(trk_RotationKey(0, 0, {}));
  track.keys[0].spin = {-0.0f, 0, 0, 0};
  for (const auto& [frame, angle] : turnsAboutZ) track.keys.push_back(trk_RotationKey(frame, angle, {0, 0, 1}));
  trk_Prepare(track);
  return track;
}

TEST(PositionTrack, OneKeyHoldsAtEveryTime) {
  PositionTrack track = MakePositionTrack({{5, {1, -2, 3}}});
  for (float t : {-100.0f, 0.0f, 5.0f, 7.5f, 1e6f}) ExpectNear(trk_Evaluate(track, t), {1, -2, 3}, 0, "t " + std::to_string(t));
}

TEST(PositionTrack, TwoKeysMoveAlongTheChordAtConstantSpeed) {
  PositionTrack track = MakePositionTrack({{0, {0, 0, 0}}, {100, {10, -20, 40}}});
  for (float t : {0.0f, 12.5f, 25.0f, 50.0f, 75.0f, 99.0f})
    ExpectNear(trk_Evaluate(track, t), {t / 10, -t / 5, t * 0.4f}, 2e-5f, "t " + std::to_string(t));
}

TEST(PositionTrack, LoopingTimesWrapIntoTheKeyRange) {
  PositionTrack track = MakePositionTrack({{0, {0, 0, 0}}, {100, {100, 0, 0}}});
  struct {
    float time, sameAs;
  } cases[] = {{100, 0}, {250, 50}, {1030, 30}, {-25, 0} /* wraps below the first key: held there */};
  for (const auto& c : cases)
    ExpectNear(trk_Evaluate(track, c.time), trk_Evaluate(track, c.sameAs), 1e-4f, "t " + std::to_string(c.time));
}

// Tangents scaled by the neighbouring frame gaps keep the speed (per frame) the same on both
// sides of a key, with uneven gaps too, and the track passes through every key.
TEST(PositionTrack, PassesThroughKeysWithoutAJumpInSpeed) {
  std::vector<std::pair<float, Vec3>> keys = {{0, {0, 0, 0}}, {10, {10, 5, 0}}, {40, {-20, 15, 5}}, {50, {0, 0, 30}}};
  PositionTrack track = MakePositionTrack(keys);
  for (size_t i = 0; i + 1 < keys.size(); i++)
    ExpectNear(trk_Evaluate(track, keys[i].first), keys[i].second, 1e-4f, "key " + std::to_string(i));
  for (float key : {10.0f, 40.0f}) {
    const float h = 0.01f;
    Vec3 before = trk_Evaluate(track, key - h), at = trk_Evaluate(track, key), after = trk_Evaluate(track, key + h);
    Vec3 in{(at.x - before.x) / h, (at.y - before.y) / h, (at.z - before.z) / h};
    Vec3 out{(after.x - at.x) / h, (after.y - at.y) / h, (after.z - at.z) / h};
    ExpectNear(in, out, 0.05f, "speed at " + std::to_string(key));
  }
}

TEST(Quaternion, MatrixOfAKeyIsTheTurnAboutItsAxis) {
  const float third = float(1 / std::sqrt(3.0));
  struct {
    Vec3 axis;
    float angle;
  } cases[] = {{{1, 0, 0}, 0.5f}, {{0, 1, 0}, -1.2f}, {{0, 0, 1}, 2.0f}, {{third, third, -third}, 0.75f}, {{0, 0, 1}, 0}};
  for (const auto& c : cases) {
    Mat3 m = quat_ToMatrix(trk_RotationKey(0, c.angle, c.axis).value);
    ExpectNear(m, AxisAngle(c.axis, c.angle), 1e-6f, "angle " + std::to_string(c.angle));
  }
}

TEST(Quaternion, MatrixIgnoresLengthAndTakesZeroAsIdentity) {
  Quat unit = trk_RotationKey(0, 0.8f, {0, 1, 0}).value;
  Quat longer{unit.w * 3, unit.x * 3, unit.y * 3, unit.z * 3};
  ExpectNear(quat_ToMatrix(longer), quat_ToMatrix(unit), 1e-6f, "three times as long");
  ExpectNear(quat_ToMatrix({0, 0, 0, 0}), AxisAngle({1, 0, 0}, 0), 0, "zero");
}

// Keys hold the conjugate of the usual quaternion, so a product's matrix applies the right-hand
// factor first.
TEST(Quaternion, ProductComposesTurns) {
  Quat a = trk_RotationKey(0, 0.7f, {1, 0, 0}).value;
  Quat b = trk_RotationKey(0, -1.1f, {0, 0, 1}).value;
  ExpectNear(quat_ToMatrix(quat_Multiply(a, b)), Product(quat_ToMatrix(b), quat_ToMatrix(a)), 1e-6f, "a b");
}

TEST(RotationTrack, OneKeyHoldsItsTurn) {
  RotationTrack track;
  track.keys.push_back(trk_RotationKey(3, 0.6f, {1, 0, 0}));
  trk_Prepare(track);
  for (float t : {-5.0f, 0.0f, 3.0f, 80.0f}) ExpectNear(trk_Evaluate(track, t), AxisAngle({1, 0, 0}, 0.6), 1e-6f, "t");
}

TEST(RotationTrack, TwoKeysTurnAtConstantSpeed) {
  RotationTrack track = MakeRotationTrack({{100, float(kPi / 2)}});
  for (float t : {0.0f, 25.0f, 50.0f, 80.0f})
    ExpectNear(trk_Evaluate(track, t), AxisAngle({0, 0, 1}, kPi / 2 * t / 100), 2e-6f, "t " + std::to_string(t));
}

TEST(RotationTrack, EachKeyTurnsOnFromTheKeyBefore) {
  RotationTrack track = MakeRotationTrack({{10, float(kPi / 2)}, {20, float(kPi / 2)}, {30, float(kPi / 2)}});
  for (int key = 1; key <= 2; key++)
    ExpectNear(trk_Evaluate(track, float(10 * key)), AxisAngle({0, 0, 1}, key * kPi / 2), 2e-6f, "key " + std::to_string(key));
}

// Keys 10 radians apart: the inner quaternions come from the spin axis and the plain
// interpolation turns the long way, in the spin's direction (10 - 2 pi radians over the segment,
// where the shortest path would turn 10 - 4 pi).
TEST(RotationTrack, TurnsBeyondAFullCircleFollowTheirSpin) {
  RotationTrack track = MakeRotationTrack({{100, 10}});
  ExpectNear(trk_Evaluate(track, 50), AxisAngle({0, 0, 1}, (10 - 2 * kPi) / 2), 2e-5f, "half way");
  ExpectNear(trk_Evaluate(track, 25), AxisAngle({0, 0, 1}, (10 - 2 * kPi) / 4), 2e-5f, "a quarter");
}

}  // namespace
