// What the form makers share: a repeatable hash for their randomness, whole-pixel points and the
// "X,Y/X,Y/..." track of an animated point as `tarnu vecanim` reads it, and numbers written the
// same way on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct form_Point {
  int x, y;
};

// The nearest whole pixel (halves away from zero).
form_Point form_Round(double x, double y);

// "X,Y" for one position, "X,Y/X,Y/..." for several.
std::string form_Track(const std::vector<form_Point>& track);

// A number with at most `decimals` digits after the point, trailing zeros dropped: "1.25", "-3".
std::string form_Number(double value, int decimals = 3);
