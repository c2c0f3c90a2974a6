#include "tools/forms/text.h"

#include <cmath>
#include <cstdio>

double form_Hash(uint32_t n, uint32_t seed) {
  // A 32-bit integer hash (xor-shift-multiply finaliser).
  uint32_t h = n * 0x9e3779b1u ^ seed * 0x85ebca77u;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return double(h >> 8) / 16777216.0;
}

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
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}
