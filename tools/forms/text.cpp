/*
 * Turns form points and numbers into text: whole-pixel rounding, slash-joined tracks and trimmed
 * fixed-decimal numbers.
 */
#include "tools/forms/text.h"

#include <cmath>
#include <cstdio>

form_Point form_Round(double x, double y) { return {int(std::lround(x)), int(std::lround(y))}; }

std::string form_Track(const std::vector<form_Point>& track) {
  std::string text;
  for (size_t i = 0; i < track.size(); i++) {
    if (i) text += '/';
    text += std::to_string(track[i].x) + "," + std::to_string(track[i].y);
  }
  return text;
}

std::string form_Number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  // Only after a point: "100" keeps its zeros, "3.0000" becomes "3".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // For example, -0.00001 prints "-0.0000", which is trimmed to "-0".
  if (s == "-0") s = "0";
  return s;
}
