// The puppet theatre's curtains: two red drapes meet in the middle, then part and are gathered
// towards the sides, their hems lifting into a swag; the folds (dark lines) move with the cloth
// and crowd together as it bunches up. The right drape mirrors the left.
#include <algorithm>
#include <sstream>
#include <vector>

#include "tools/forms/forms.h"
#include "tools/forms/text.h"
#include "tools/pmath.h"

namespace {

constexpr int kKeyframes = 6;
constexpr double kTop = 10, kFloor = 198;  // the cloth hangs from behind the valance to the boards
constexpr double kMiddle = 164, kGathered = 34, kTie = 14;  // closed, the drapes overlap by 8
constexpr int kEdgePoints = 14, kHemPoints = 8, kFolds = 9;

double Opening(int k) {
  double u = double(k) / (kKeyframes - 1);
  return u * u * (3 - 2 * u);  // starts and ends gently
}

// The left drape at opening o (0 closed, 1 gathered): x of its inner edge at height s (0 top,
// 1 hem), and the height of its hem.
double InnerX(double o, double s) {
  double edge = kMiddle + (kGathered - kMiddle) * o;
  double pulled = edge + (kTie - edge) * o * s * s;              // drawn in towards the tie-back
  return pulled + 2.5 * (1 - o) * pmath_Sin(s * 9);              // the edge's own folds
}
double HemY(double o) { return kFloor - 105 * o * o; }

// A point of the drape at keyframe k, mirrored for the right drape.
form_Point At(double x, double y, bool right) { return form_Round(right ? 320 - x : x, y); }

std::string Drape(bool right) {
  std::vector<std::vector<form_Point>> corners;  // each a track over the keyframes
  auto add = [&](auto place) {
    std::vector<form_Point> track;
    for (int k = 0; k < kKeyframes; k++) track.push_back(place(Opening(k)));
    corners.push_back(track);
  };
  add([&](double) { return At(-4, kTop, right); });
  for (int i = 0; i <= kEdgePoints; i++) {
    double s = double(i) / kEdgePoints;
    add([&, s](double o) { return At(InnerX(o, s), kTop + (HemY(o) - kTop) * s, right); });
  }
  // The hem, from the inner edge back to the outer one: a swag that sags between them.
  for (int i = 1; i < kHemPoints; i++) {
    double a = double(i) / kHemPoints;
    add([&, a](double o) {
      double x = InnerX(o, 1) + (-4 - InnerX(o, 1)) * a;
      double y = HemY(o) + (kFloor - HemY(o)) * a + 30 * o * a * (1 - a);
      return At(x, std::min(y, kFloor), right);
    });
  }
  add([&](double) { return At(-4, kFloor, right); });
  std::ostringstream out;
  out << "polygon";
  for (const auto& track : corners) out << ' ' << form_Track(track);
  out << "\n";
  // The folds: from the top down to the hem, spread over the cloth and crowding as it gathers.
  for (int f = 1; f <= kFolds; f++) {
    double a = double(f) / (kFolds + 1);
    out << "line";
    for (double s : {0.0, 0.5, 0.92}) {
      std::vector<form_Point> track;
      for (int k = 0; k < kKeyframes; k++) {
        double o = Opening(k);
        double x = -4 + (InnerX(o, s) + 4) * a, y = kTop + (HemY(o) - kTop) * s;
        track.push_back(At(x, y, right));
      }
      out << ' ' << form_Track(track);
    }
    out << "\n";
  }
  return out.str();
}

}  // namespace

std::string forms_Curtains() {
  std::ostringstream out;
  out << "# The stage's curtains parting: the left drape, the right drape, each with its folds.\n";
  out << "keyframes " << kKeyframes << "\n" << Drape(false) << Drape(true);
  return out.str();
}
