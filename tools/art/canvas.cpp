/*
 * Draws antialiased shapes, lettering, blur and tiling noise as float values on a Canvas, then
 * converts them to bytes. Each shape builds a coverage function and passes it with a pixel box to
 * canvas_Shade, which samples it at pixel centres and blends through canvas_Put; with wrap,
 * coordinates fold modulo the canvas so drawings tile. The conversions reshape values drawn
 * earlier, and canvas_Bytes rounds and clamps them to 0..255.
 */
#include "tools/art/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/font.h"
#include "tools/pmath.h"


// Contents: pixels and blending, shapes, blur, the font, noise, conversions.

namespace {

// For positive n the result is always in 0..n-1, even for negative a: Modulo(-1, 5) = ((-1 % 5) +
// 5) % 5 = 4.
int Modulo(int a, int n) { return ((a % n) + n) % n; }

double Clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

}  // namespace

// ---- pixels and blending ------------------------------------------------------------------------

float Canvas::Wrapped(int x, int y) const { return at(Modulo(x, width), Modulo(y, height)); }

// Bilinear, wrapping sample with pixel centres at half-integers, hence the 0.5 shift: Sample(1.5,
// 0.5) gives x = 1, y = 0, fx = fy = 0, so exactly at(1, 0).
float Canvas::Sample(double x, double y) const {
  x -= 0.5, y -= 0.5;
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  double fx = x - x0, fy = y - y0;
  double top = Wrapped(x0, y0) * (1 - fx) + Wrapped(x0 + 1, y0) * fx;
  double bottom = Wrapped(x0, y0 + 1) * (1 - fx) + Wrapped(x0 + 1, y0 + 1) * fx;
  return float(top * (1 - fy) + bottom * fy);
}

// Zero coverage and points off the canvas change nothing; Add accumulates with no clamp, so values
// can leave 0..255 until canvas_Bytes clamps them.
void canvas_Put(Canvas& c, int x, int y, float value, float coverage, Blend blend) {
  if (coverage <= 0 || x < 0 || y < 0 || x >= c.width || y >= c.height) return;
  float& p = c.at(x, y);
  switch (blend) {
    case Blend::Over: p = p * (1 - coverage) + value * coverage; break;
    case Blend::Max: p = std::max(p, value * coverage); break;
    case Blend::Add: p += value * coverage; break;
  }
}

// The box is half-open, [x0, x1) by [y0, y1), and coverage is taken at each pixel's centre;
// without wrap, pixels outside the canvas are dropped by canvas_Put.
void canvas_Shade(Canvas& c, int x0, int y0, int x1, int y1, float value, Blend blend, bool wrap,
                  const std::function<float(double, double)>& coverage) {
  for (int y = y0; y < y1; y++) {
    for (int x = x0; x < x1; x++) {
      float a = coverage(x + 0.5, y + 0.5);
      if (a <= 0) continue;
      if (wrap) canvas_Put(c, Modulo(x, c.width), Modulo(y, c.height), value, a, blend);
      else canvas_Put(c, x, y, value, a, blend);
    }
  }
}

// ---- shapes ---------------------------------------------------------------------------------------

void canvas_Disc(Canvas& c, double cx, double cy, double radius, float value, Blend blend, bool wrap) {
  // The box reaches ceil(radius) + 1 past the centre so the half-pixel antialiased rim is inside
  // it.
  auto r = int(std::ceil(radius)) + 1;
  canvas_Shade(c, int(cx) - r, int(cy) - r, int(cx) + r + 1, int(cy) + r + 1, value, blend, wrap,
               [&](double x, double y) {
                 double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                 // Coverage falls linearly from 1 at radius - 0.5 to 0 at radius + 0.5: with
                 // radius 3, a pixel centre 3 away gets 0.5.
                 return float(Clamp01(radius + 0.5 - d));
               });
}

void canvas_Glow(Canvas& c, double cx, double cy, double radius, float value, Blend blend, bool wrap) {
  auto r = int(std::ceil(radius)) + 1;
  canvas_Shade(c, int(cx) - r, int(cy) - r, int(cx) + r + 1, int(cy) + r + 1, value, blend, wrap,
               [&](double x, double y) {
                 // Distance is normalised to the radius, and coverage (1 - d²)² is 1 at the centre
                 // and 0 at the edge: d = 0.5 gives s = 0.75 and 0.5625.
                 double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) / radius;
                 if (d >= 1) return 0.0f;
                 double s = 1 - d * d;
                 return float(s * s);
               });
}

void canvas_Line(Canvas& c, double x0, double y0, double x1, double y1, double width, float value, Blend blend,
                 bool wrap) {
  // A capsule: each pixel's distance to the nearest point of the segment, so the ends are round;
  // the box is padded by half the width plus one.
  double half = width / 2;
  double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
  auto left = int(std::floor(std::min(x0, x1) - half - 1)), right = int(std::ceil(std::max(x0, x1) + half + 1));
  auto top = int(std::floor(std::min(y0, y1) - half - 1)), bottom = int(std::ceil(std::max(y0, y1) + half + 1));
  canvas_Shade(c, left, top, right, bottom, value, blend, wrap, [&](double x, double y) {
    // t projects the pixel onto the segment, clamped to 0..1; a zero-length segment uses t = 0 and
    // draws a disc around (x0, y0).
    double t = length2 > 0 ? Clamp01(((x - x0) * dx + (y - y0) * dy) / length2) : 0;
    double px = x0 + t * dx - x, py = y0 + t * dy - y;
    return float(Clamp01(half + 0.5 - std::sqrt(px * px + py * py)));
  });
}

void canvas_Polygon(Canvas& c, const std::vector<std::pair<double, double>>& points, float value, Blend blend,
                    bool wrap) {
  // Fewer than three points draws nothing.
  if (points.size() < 3) return;
  double left = points[0].first, right = left, top = points[0].second, bottom = top;
  for (const auto& [x, y] : points) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  auto inside = [&](double x, double y) {
    bool in = false;
    // Even-odd crossing test: each edge crossed by a ray to the right toggles in, so overlapping
    // parts of a self-crossing outline cancel.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      auto [xi, yi] = points[i];
      auto [xj, yj] = points[j];
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
  canvas_Shade(c, int(std::floor(left)), int(std::floor(top)), int(std::ceil(right)) + 1, int(std::ceil(bottom)) + 1,
               value, blend, wrap, [&](double x, double y) {
                 // A 4 x 4 grid of subsamples at offsets ±0.125 and ±0.375 gives coverage in steps
                 // of 1/16.
                 int hits = 0;
                 for (int sy = 0; sy < 4; sy++)
                   for (int sx = 0; sx < 4; sx++) hits += inside(x - 0.375 + sx * 0.25, y - 0.375 + sy * 0.25);
                 return float(hits) / 16.0f;
               });
}

void canvas_Rect(Canvas& c, double x0, double y0, double x1, double y1, float value, Blend blend) {
  // Coverage is the overlap of the pixel square with the rectangle: x0 = 0.5, x1 = 2 gives pixel 0
  // half coverage and pixel 1 full. Rectangles never wrap.
  canvas_Shade(c, int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)), int(std::ceil(y1)), value, blend,
               false, [&](double x, double y) {
                 double cx = Clamp01(std::min(x + 0.5, x1) - std::max(x - 0.5, x0));
                 double cy = Clamp01(std::min(y + 0.5, y1) - std::max(y - 0.5, y0));
                 return float(cx * cy);
               });
}

// ---- blur -----------------------------------------------------------------------------------------

namespace {

// One box pass along rows (horizontal) of a w x h grid of values, stride between neighbours.
void BoxPass(std::vector<float>& v, int count, int lines, size_t step, size_t lineStep, int radius, bool wrap) {
  // The line is copied first because outputs are written in place while the running sum still
  // needs the old neighbours.
  std::vector<float> line(static_cast<size_t>(count));
  float scale = 1.0f / float(2 * radius + 1);
  for (int l = 0; l < lines; l++) {
    float* base = v.data() + size_t(l) * lineStep;
    for (int i = 0; i < count; i++) line[size_t(i)] = base[size_t(i) * step];
    auto get = [&](int i) {
      if (wrap) return line[size_t(Modulo(i, count))];
      return line[size_t(std::clamp(i, 0, count - 1))];
    };
    // Each output is the mean of 2·radius + 1 neighbours; the sum slides by adding the entering
    // value and removing the leaving one. Ends repeat the edge value, or wrap.
    double sum = 0;
    for (int k = -radius; k <= radius; k++) sum += get(k);
    for (int i = 0; i < count; i++) {
      base[size_t(i) * step] = float(sum) * scale;
      sum += get(i + radius + 1) - get(i - radius);
    }
  }
}

}  // namespace

// Each pass blurs rows, then columns; repeating passes brings the kernel closer to a Gaussian.
// Radius 0 leaves values unchanged.
void canvas_Blur(Canvas& c, int radius, int passes, bool wrap) {
  for (int p = 0; p < passes; p++) {
    BoxPass(c.v, c.width, c.height, 1, size_t(c.width), radius, wrap);
    BoxPass(c.v, c.height, c.width, size_t(c.width), 1, radius, wrap);
  }
}

// ---- the font ---------------------------------------------------------------------------------------

namespace {

// The art's lettering is upper case throughout: lower case is drawn with the capitals' glyphs.
const font_Rows* FindGlyph(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  return font_Glyph(letter);  // none for a space or a character outside the font
}

}  // namespace

// Every character advances by font_kAdvance · scale, even without a glyph, so spaces keep their
// width.
void canvas_Text(Canvas& c, std::string_view text, double x, double y, double scale, float value, Blend blend) {
  for (size_t i = 0; i < text.size(); i++) {
    const font_Rows* glyph = FindGlyph(text[i]);
    double left = x + double(i) * font_kAdvance * scale;
    if (!glyph) continue;
    // Each set bit becomes a scale-sized square through canvas_Rect; the highest of the
    // font_kWidth bits is the leftmost column.
    for (int row = 0; row < font_kHeight; row++)
      for (int col = 0; col < font_kWidth; col++)
        if ((*glyph)[size_t(row)] >> (font_kWidth - 1 - col) & 1)
          canvas_Rect(c, left + col * scale, y + row * scale, left + (col + 1) * scale, y + (row + 1) * scale, value,
                      blend);
  }
}

double canvas_TextWidth(std::string_view text, double scale) {
  // One unit of the last advance is left out: "AB" at scale 2 measures (2 · font_kAdvance - 1) ·
  // 2.
  return text.empty() ? 0 : (double(text.size()) * font_kAdvance - 1) * scale;
}

// ---- noise ------------------------------------------------------------------------------------------

double noise_Value(double x, double y, uint32_t seed, int period, int periodY) {
  // A negative periodY takes period; corner indices wrap by the periods so the noise tiles.
  if (periodY < 0) periodY = period;
  auto x0 = int(std::floor(x)), y0 = int(std::floor(y));
  double fx = x - x0, fy = y - y0;
  auto lattice = [&](int ix, int iy) {
    if (period > 0) ix = Modulo(ix, period);
    if (periodY > 0) iy = Modulo(iy, periodY);
    return pmath_Hash(uint32_t(ix) * 73856093u ^ uint32_t(iy) * 19349663u, seed);
  };
  // The quintic fade 6t⁵ - 15t⁴ + 10t³ flattens the blend at the corners so neighbouring cells
  // meet smoothly.
  auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
  double u = fade(fx), w = fade(fy);
  double top = lattice(x0, y0) * (1 - u) + lattice(x0 + 1, y0) * u;
  double bottom = lattice(x0, y0 + 1) * (1 - u) + lattice(x0 + 1, y0 + 1) * u;
  return top * (1 - w) + bottom * w;
}

// Each octave doubles frequency and periods, keeping the tiling, changes the seed, and scales its
// weight by gain; the sum is divided by the total weight: with gain 0.5 over three octaves the
// weights are 1, 0.5, 0.25, total 1.75.
double noise_Fractal(double x, double y, uint32_t seed, int octaves, double gain, int period, int periodY) {
  if (periodY < 0) periodY = period;
  double sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; o++) {
    sum += noise_Value(x, y, seed + uint32_t(o) * 1013u, period, periodY) * weight;
    total += weight;
    x *= 2, y *= 2, weight *= gain;
    period *= 2, periodY *= 2;
  }
  return sum / total;
}

// ---- conversions --------------------------------------------------------------------------------------

void canvas_Threshold(Canvas& c, float lo, float hi) {
  // Smoothstep from lo to hi onto 0..255: below lo gives 0, above hi 255, the midpoint 127.5.
  for (float& p : c.v) {
    double t = Clamp01((p - lo) / (hi - lo));
    p = float(255 * t * t * (3 - 2 * t));
  }
}

// Stretches the canvas's own range onto lo..hi; a flat canvas, where min equals max, is left as it
// is.
void canvas_Normalise(Canvas& c, float lo, float hi) {
  auto [minIt, maxIt] = std::minmax_element(c.v.begin(), c.v.end());
  float a = *minIt, b = *maxIt;
  if (b <= a) return;
  for (float& p : c.v) p = lo + (p - a) * (hi - lo) / (b - a);
}

std::vector<uint8_t> canvas_Bytes(const Canvas& c) {
  std::vector<uint8_t> bytes(c.v.size());
  // Rounds to nearest, then clamps: 255.6 becomes 256 and then 255, -0.4 becomes 0.
  for (size_t i = 0; i < c.v.size(); i++) bytes[i] = uint8_t(std::clamp(std::lround(c.v[i]), 0L, 255L));
  return bytes;
}
