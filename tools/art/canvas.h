// Drawing for the picture generator. A Canvas holds intensities 0..255 as floats (the engine sees
// every picture as intensities; colour is the scene palette's business). Shapes are anti-aliased
// by their pixel coverage and painted over what is there; noise is seeded and can repeat with a
// period so that tiles join without seams. Nothing here reads a clock or the environment: the same
// calls always give the same pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

struct Canvas {
  int width = 0, height = 0;
  std::vector<float> v;  // rows top first

  Canvas() = default;
  Canvas(int w, int h, float fill = 0) : width(w), height(h), v(size_t(w) * size_t(h), fill) {}
  float& at(int x, int y) { return v[size_t(y) * size_t(width) + size_t(x)]; }
  float at(int x, int y) const { return v[size_t(y) * size_t(width) + size_t(x)]; }
  // The pixel at (x, y) with both coordinates taken modulo the size.
  float Wrapped(int x, int y) const;
  // Bilinear sample at a point in pixel units (pixel centres at +0.5), wrapping.
  float Sample(double x, double y) const;
};

// How a shape's value meets the pixel under it, weighted by the shape's coverage a (0..1).
enum class Blend : uint8_t {
  Over,  // v = v (1 - a) + value a
  Max,   // v = max(v, value a)
  Add,   // v = v + value a
};

void canvas_Put(Canvas& c, int x, int y, float value, float coverage, Blend blend);

// Paints value wherever coverage(x, y) > 0 over the pixels of the box [x0, x1) x [y0, y1),
// coverage being asked at the pixel centre (x + 0.5, y + 0.5). Coordinates outside the canvas
// wrap when `wrap` is set and are dropped otherwise.
void canvas_Shade(Canvas& c, int x0, int y0, int x1, int y1, float value, Blend blend, bool wrap,
                  const std::function<float(double, double)>& coverage);

void canvas_Disc(Canvas& c, double cx, double cy, double radius, float value, Blend blend = Blend::Over,
                 bool wrap = false);
// A disc whose value falls off smoothly from the centre to the rim (a glow).
void canvas_Glow(Canvas& c, double cx, double cy, double radius, float value, Blend blend = Blend::Max,
                 bool wrap = false);
void canvas_Line(Canvas& c, double x0, double y0, double x1, double y1, double width, float value,
                 Blend blend = Blend::Over, bool wrap = false);
// A filled polygon, 4 x 4 samples per pixel.
void canvas_Polygon(Canvas& c, const std::vector<std::pair<double, double>>& points, float value,
                    Blend blend = Blend::Over, bool wrap = false);
void canvas_Rect(Canvas& c, double x0, double y0, double x1, double y1, float value, Blend blend = Blend::Over);

// Box blur of the given radius, `passes` times (three passes approach a Gaussian).
void canvas_Blur(Canvas& c, int radius, int passes, bool wrap);

// Text in the engine's 5 x 7 font (platform/font.h), each font pixel `scale` pixels wide, a column
// of space between letters; (x, y) is the top left. Lower case is drawn in capitals.
void canvas_Text(Canvas& c, std::string_view text, double x, double y, double scale, float value,
                 Blend blend = Blend::Over);
// The width in pixels that canvas_Text gives the text.
double canvas_TextWidth(std::string_view text, double scale);

// Value noise in 0..1 with smooth interpolation: lattice values from a hash of the cell and the
// seed, repeating every `period` cells across and `periodY` cells down (0: never; -1: periodY is
// the same as period).
double noise_Value(double x, double y, uint32_t seed, int period = 0, int periodY = -1);
// Fractal sum of `octaves` value noises, each twice the frequency and `gain` the weight of the
// one before; normalised to 0..1. With periods, every octave repeats within them.
double noise_Fractal(double x, double y, uint32_t seed, int octaves, double gain = 0.5, int period = 0,
                     int periodY = -1);

// Maps every value through a smooth step from lo (0) to hi (255): after a blur, this rounds the
// corners of shapes.
void canvas_Threshold(Canvas& c, float lo, float hi);
// Rescales the canvas's values linearly so that they run from lo to hi.
void canvas_Normalise(Canvas& c, float lo, float hi);
// The canvas's values as bytes, rounded and clamped to 0..255.
std::vector<uint8_t> canvas_Bytes(const Canvas& c);
