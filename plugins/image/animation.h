// Vector animations: points that move through keyframes and polygons between them. The file is
// an archive entry of signed 16-bit little-endian numbers and nothing else:
//   F (frame slots; keyframes 1 .. F-1), N (point slots; points 1 .. N-1), P (polygon slots;
//   polygons 1 .. P-1); for each point 1 .. N-1: F x values, then F y values (slot 0 is unused);
//   for each polygon 1 .. P-1: its corner count n (0-100), then n point numbers, in drawing order.
// Keyframe coordinates are divided at load by xs and ys and truncated toward zero, keeping 16 bits.
// A morph puts every point between two neighbouring keyframes (frame 0 is keyframe 1, frame F-2
// the last); drawing fills each polygon and outlines it with lines three pixels wide. A file that
// does not fit its counts is refused with a reason; the Animation owns everything it holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "render3d/fill.h"

struct Bitmap;

struct Animation {
  int32_t frames = 0;  // F
  int32_t points = 0;  // N
  // Keyframe coordinates and the differences to the next keyframe (0 for the last), indexed
  // [k * N + p] for keyframe k and point p; row 0 is unused.
  std::vector<int16_t> x, y;
  std::vector<float> dx, dy;
  std::vector<FillPoint> current;  // [p]: the point's position for drawing, set by each morph
  std::vector<int32_t> corners;    // every polygon's point numbers, one polygon after the other
  std::vector<size_t> polygonEnds; // polygon i's corners end at corners[polygonEnds[i]]
};

// Reads an animation from its first byte. On failure returns the reason, worded to follow the
// animation's name ("is shorter than its counts"), and leaves animation unspecified.
std::optional<std::string> ani_Read(std::FILE* file, float xs, float ys, Animation& animation);

// Places every point at the fractional frame (limited to 0 .. F-2; not a number is F-2), moved by
// the offset in pixels: trunc(offset + x[k] + u * dx[k]) for keyframe k = trunc(frame) + 1 and
// u = frame - trunc(frame), kept to 16 bits.
void ani_Morph(Animation& animation, float frame, float xOffset, float yOffset);

// Fills every polygon in order with the fill mode (0: 255, v: (p + v) >> 1) and outlines it with the
// line intensity (0 draws no outline), at the points' current positions.
void ani_Draw(const Animation& animation, Bitmap& target, int32_t line, int32_t fill);
