#include "app/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/font.h"
#include "platform/recorder.h"

// Contents: the axes' ranges and steps, tick numbers, drawing on the canvas, the chart.

namespace {

// How far a value may lie past a whole number of steps and still count as on it: the samples are
// single-precision floats, so a peak of 100 may come out as 100.0000076.
constexpr double kOnStep = 1e-6;

// Pixels between ticks at text scale 1: room for a number along the time axis, a quiet grid up
// the value axis.
constexpr int kTimeTickSpacing = 64, kValueTickSpacing = 40;
constexpr int kMaxTicks = 1000;  // a bound on every tick loop whatever the numbers

struct Range {
  double lo, hi;
};

// The finite samples' smallest and largest values; a flat or empty curve gets a range around its
// value (0 when there is none).
Range ValueRange(const std::vector<plot_Sample>& samples) {
  double lo = INFINITY, hi = -INFINITY;
  for (const plot_Sample& sample : samples)
    if (std::isfinite(sample.value)) lo = std::min(lo, sample.value), hi = std::max(hi, sample.value);
  if (lo > hi) lo = hi = 0;
  if (lo == hi) {
    double margin = lo != 0 ? std::fabs(lo) / 10 : 1;
    lo -= margin, hi += margin;
  }
  return {lo, hi};
}

// The range rounded out to whole steps, with the step that makes it fit in `intervals` (at least 2:
// once the step reaches the larger end's magnitude, the range fits in two).
Range RoundOut(Range range, int intervals, double& step) {
  step = plot_TickStep(range.hi - range.lo, intervals);
  for (;;) {
    double lo = std::floor(range.lo / step + kOnStep) * step, hi = std::ceil(range.hi / step - kOnStep) * step;
    if ((hi - lo) / step <= intervals + 0.5) return {lo, hi};
    step = plot_TickStep(step * 1.5, 1);  // the next round step: 1 -> 2 -> 5 -> 10
  }
}

// Calls tick(k * step) for every whole multiple of step within [lo, hi].
template <class Tick>
void ForEachTick(double lo, double hi, double step, Tick tick) {
  double first = std::ceil(lo / step - kOnStep), last = std::floor(hi / step + kOnStep);
  for (int i = 0; i <= kMaxTicks && first + i <= last; i++) {
    double value = (first + i) * step;
    tick(std::fabs(value) < step * kOnStep ? 0.0 : value);
  }
}

double LargestTick(double lo, double hi, double step) {
  double largest = 0;
  ForEachTick(lo, hi, step, [&](double value) { largest = std::max(largest, std::fabs(value)); });
  return largest;
}

// ---- the canvas ---------------------------------------------------------------------------------------

struct Canvas {
  plot_Picture& picture;

  font_Target target() const { return {picture.pixels.data(), picture.width, picture.height, picture.width}; }

  // Fills [x0, x1) x [y0, y1), clipped to the picture.
  void Fill(int x0, int y0, int x1, int y1, uint32_t colour) const {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, picture.width), y1 = std::min(y1, picture.height);
    if (x0 >= x1) return;
    for (int y = y0; y < y1; y++) {
      uint32_t* row = picture.pixels.data() + size_t(y) * size_t(picture.width);
      std::fill(row + x0, row + x1, colour);
    }
  }

  // A line from (x0, y0) to (x1, y1), both ends included, with a square pen `pen` pixels wide
  // whose top left follows the line (Bresenham's algorithm).
  void Line(int x0, int y0, int x1, int y1, int pen, uint32_t colour) const {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int error = dx + dy;;) {
      Fill(x0, y0, x0 + pen, y0 + pen, colour);
      if (x0 == x1 && y0 == y1) return;
      int twice = 2 * error;
      if (twice >= dy) error += dy, x0 += sx;
      if (twice <= dx) error += dx, y0 += sy;
    }
  }

  void Text(int x, int y, const std::string& text, int scale) const {
    font_Draw(target(), x, y, text, {plot_kInk, scale, font_Backdrop::None, 0});
  }
};

// ---- the chart ----------------------------------------------------------------------------------------

// Light lines across the plot area at every tick, under everything else.
void DrawGrid(const Canvas& canvas, const plot_Axes& axes) {
  ForEachTick(axes.from, axes.to, axes.timeStep, [&](double time) {
    int column = plot_Column(axes, time);
    canvas.Fill(column, axes.top, column + 1, axes.bottom + 1, plot_kGrid);
  });
  ForEachTick(axes.lo, axes.hi, axes.valueStep, [&](double value) {
    int row = plot_Row(axes, value);
    canvas.Fill(axes.left, row, axes.right + 1, row + 1, plot_kGrid);
  });
}

// The axes are s pixels thick, outside the plot area but for the line through its left column and
// bottom row; ticks stick out 5 s pixels, numbers stand 8 s pixels off the axis.
void DrawTimeAxis(const Canvas& canvas, const plot_Axes& axes) {
  const int s = axes.scale;
  canvas.Fill(axes.left - s + 1, axes.bottom, axes.right + 1, axes.bottom + s, plot_kInk);
  const double largest = LargestTick(axes.from, axes.to, axes.timeStep);
  ForEachTick(axes.from, axes.to, axes.timeStep, [&](double time) {
    int column = plot_Column(axes, time);
    canvas.Fill(column, axes.bottom, column + s, axes.bottom + 5 * s, plot_kInk);
    std::string text = plot_TickText(time, axes.timeStep, largest);
    auto width = int(font_TextWidth(text, s));
    int x = std::clamp(column - width / 2, 0, std::max(0, canvas.picture.width - width));
    canvas.Text(x, axes.bottom + 8 * s, text, s);
  });
  const std::string caption = "scene time (s)";
  canvas.Text((axes.left + axes.right - int(font_TextWidth(caption, s))) / 2, axes.bottom + 24 * s, caption, s);
}

void DrawValueAxis(const Canvas& canvas, const plot_Axes& axes) {
  const int s = axes.scale;
  canvas.Fill(axes.left - s + 1, axes.top, axes.left + 1, axes.bottom + 1, plot_kInk);
  const double largest = LargestTick(axes.lo, axes.hi, axes.valueStep);
  ForEachTick(axes.lo, axes.hi, axes.valueStep, [&](double value) {
    int row = plot_Row(axes, value);
    canvas.Fill(axes.left - 5 * s + 1, row, axes.left + 1, row + s, plot_kInk);
    std::string text = plot_TickText(value, axes.valueStep, largest);
    canvas.Text(axes.left - 8 * s - int(font_TextWidth(text, s)), row - 3 * s, text, s);
  });
}

// The curve through consecutive finite samples; a non-finite one breaks it, and a finite sample
// between two breaks is a dot.
void DrawCurve(const Canvas& canvas, const plot_Axes& axes, const std::vector<plot_Sample>& samples) {
  bool joined = false;
  int lastX = 0, lastY = 0;
  for (const plot_Sample& sample : samples) {
    if (!std::isfinite(sample.value)) {
      joined = false;
      continue;
    }
    int x = plot_Column(axes, sample.time), y = plot_Row(axes, sample.value);
    if (!joined) lastX = x, lastY = y;
    canvas.Line(lastX, lastY, x, y, axes.scale, plot_kCurve);
    lastX = x, lastY = y, joined = true;
  }
}

}  // namespace

double plot_TickStep(double span, int intervals) {
  double raw = span / std::max(intervals, 1);
  double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double multiple : {1.0, 2.0, 5.0})
    if (multiple * power >= raw * (1 - kOnStep)) return multiple * power;
  return 10 * power;
}

std::string plot_TickText(double value, double step, double largest) {
  auto stepPower = int(std::floor(std::log10(step) + kOnStep));
  int magnitude = largest > 0 ? int(std::floor(std::log10(largest) + kOnStep)) : 0;
  char text[64];
  if (magnitude < 7 && stepPower >= -6)
    std::snprintf(text, sizeof text, "%.*f", std::max(0, -stepPower), value);
  else
    std::snprintf(text, sizeof text, "%.*e", std::clamp(magnitude - stepPower, 0, 16), value);
  return text;
}

plot_Axes plot_Arrange(const plot_Chart& chart) {
  plot_Axes axes{};
  const int s = std::max(1, std::min(chart.width / 800, chart.height / 400));
  axes.scale = s;
  axes.left = 80 * s, axes.right = chart.width - 1 - 24 * s;
  axes.top = 32 * s, axes.bottom = chart.height - 1 - 40 * s;
  axes.from = chart.from, axes.to = chart.to;
  axes.timeStep = plot_TickStep(chart.to - chart.from, (axes.right - axes.left) / (kTimeTickSpacing * s));
  // Two intervals at least: a range across 0 rounds out to no fewer.
  Range values = RoundOut(ValueRange(chart.samples), std::max(2, (axes.bottom - axes.top) / (kValueTickSpacing * s)),
                          axes.valueStep);
  axes.lo = values.lo, axes.hi = values.hi;
  return axes;
}

int plot_Column(const plot_Axes& axes, double time) {
  double offset = std::round((time - axes.from) / (axes.to - axes.from) * (axes.right - axes.left));
  return axes.left + int(std::fmin(std::fmax(offset, 0.0), axes.right - axes.left));  // NaN: 0
}

int plot_Row(const plot_Axes& axes, double value) {
  double offset = std::round((value - axes.lo) / (axes.hi - axes.lo) * (axes.bottom - axes.top));
  return axes.bottom - int(std::fmin(std::fmax(offset, 0.0), axes.bottom - axes.top));  // NaN: 0
}

plot_Picture plot_Draw(const plot_Chart& chart) {
  plot_Picture picture;
  picture.width = chart.width, picture.height = chart.height;
  picture.pixels.assign(size_t(chart.width) * size_t(chart.height), plot_kPaper);
  const Canvas canvas{picture};
  const plot_Axes axes = plot_Arrange(chart);
  DrawGrid(canvas, axes);
  DrawTimeAxis(canvas, axes);
  DrawValueAxis(canvas, axes);
  DrawCurve(canvas, axes, chart.samples);
  canvas.Text(axes.left, 8 * axes.scale, chart.title, 2 * axes.scale);
  return picture;
}

bool plot_Write(const plot_Picture& picture, const std::string& path) {
  return rec_WriteRgbPng(picture.pixels.data(), picture.width, picture.height, path);
}
