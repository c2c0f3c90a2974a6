// The title's shards: every font pixel of "TARNU" is a square that starts far outside the frame,
// small and turning, spirals in, grows and lands on its place in the logo. The letters form from
// left to right: each shard waits for its turn, then takes the same way in.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "platform/font.h"
#include "tools/forms/forms.h"
#include "tools/forms/text.h"
#include "tools/pmath.h"

namespace {

// The logo's letters as tarnu-art draws them: the 5 x 7 font, 10 pixels a font pixel, centred
// across the 320-pixel frame with their top at row 92.
constexpr int kScale = 10, kTop = 92;
constexpr std::string_view kTitle = "TARNU";
constexpr int kKeyframes = 17;  // enough that a shard turns less than 45 degrees between two

struct Shard {
  double x, y;        // the centre where it lands
  double angle;       // where round the frame it comes from, radians
  double distance;    // how far from its place it starts, pixels
  double spin;        // how far it turns about itself on the way, radians
  double delay;       // the part of the way in (0-1) it waits before it sets off
};

std::vector<Shard> Shards() {
  std::vector<Shard> shards;
  const int left = (320 - int(font_TextWidth(kTitle, kScale))) / 2;
  uint32_t n = 0;
  for (size_t i = 0; i < kTitle.size(); i++) {
    const font_Rows* glyph = font_Glyph(kTitle[i]);
    for (int row = 0; row < font_kHeight; row++)
      for (int col = 0; col < font_kWidth; col++) {
        if (!((*glyph)[size_t(row)] >> (font_kWidth - 1 - col) & 1)) continue;
        double x = left + (int(i) * font_kAdvance + col) * kScale + kScale / 2.0;
        double y = kTop + row * kScale + kScale / 2.0;
        double side = pmath_Hash(n, 3) < 0.5 ? -1 : 1;
        shards.push_back({x, y, 2 * pmath_Pi * pmath_Hash(n, 1), 240 + 140 * pmath_Hash(n, 2),
                          side * (1.5 + 1.5 * pmath_Hash(n, 4)) * pmath_Pi,
                          0.4 * (x - left) / 290 + 0.08 * pmath_Hash(n, 5)});
        n++;
      }
  }
  return shards;
}

// A corner of a shard at keyframe k: (sx, sy) is the corner's side, -1 or 1 on each axis.
form_Point Corner(const Shard& s, int k, int sx, int sy) {
  double u = std::clamp((double(k) / (kKeyframes - 1) - s.delay) / (1 - s.delay), 0.0, 1.0);
  double rest = 1 - u;
  double r = s.distance * rest * rest;        // slowing down as it comes in
  double around = s.angle + 1.4 * rest;       // a quarter turn of spiral on the way
  double cx = s.x + r * pmath_Cos(around), cy = s.y + r * pmath_Sin(around);
  double half = kScale / 2.0 * (0.35 + 0.65 * (1 - rest * rest * rest));
  double turn = s.spin * rest * rest;
  double c = pmath_Cos(turn), sn = pmath_Sin(turn);
  return form_Round(cx + half * (sx * c - sy * sn), cy + half * (sx * sn + sy * c));
}

}  // namespace

std::string forms_Title() {
  std::ostringstream out;
  out << "# The title's shards, one square a font pixel of \"TARNU\", flying in to land on the logo.\n";
  out << "keyframes " << kKeyframes << "\n";
  for (const Shard& s : Shards()) {
    out << "polygon";
    for (auto [sx, sy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
      std::vector<form_Point> track;
      for (int k = 0; k < kKeyframes; k++) track.push_back(Corner(s, k, sx, sy));
      out << ' ' << form_Track(track);
    }
    out << "\n";
  }
  return out.str();
}
