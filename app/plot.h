// Charts of a value over scene time (tarnu probe --plot): white paper, the value axis on the left
// and the time axis below, both with ticks at round steps (1, 2 or 5 times a power of ten) and
// their numbers, grid lines at the ticks, the curve through the samples and a title, lettered in
// the built-in font; pixels are 0x00RRGGBB words, written as an 8-bit RGB PNG.
//
// Layout of a W x H chart, s = max(1, min(W / 800, H / 400)) being the text scale (integer division):
//   plot area: columns left = 80 s .. right = W - 1 - 24 s, rows top = 32 s .. bottom = H - 1 - 40 s
//   scene time t -> column left + round((t - from) / (to - from) * (right - left))
//   value v      -> row bottom - round((v - lo) / (hi - lo) * (bottom - top))
// lo and hi are the value axis's ends: the smallest and largest finite sample values rounded out to
// whole tick steps (a flat curve gets a range around its value). round() halves away from zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct plot_Sample {
  double time;   // seconds
  double value;  // a non-finite value leaves a gap in the curve
};

struct plot_Chart {
  std::string title;
  double from = 0, to = 1;            // the time axis, seconds; from < to
  std::vector<plot_Sample> samples;   // in increasing time, inside [from, to]
  int width = 800, height = 400;      // pixels; at least plot_kMinWidth x plot_kMinHeight
};

inline constexpr int plot_kMinWidth = 200, plot_kMinHeight = 120;
inline constexpr int plot_kMaxSide = 4096;

// Where a chart's axes lie and what they show (see the layout above).
struct plot_Axes {
  int scale;                       // text scale s
  int left, right, top, bottom;    // plot area, inclusive pixel columns and rows
  double from, to;                 // the time axis's ends
  double lo, hi;                   // the value axis's ends
  double timeStep, valueStep;      // between ticks
};

plot_Axes plot_Arrange(const plot_Chart& chart);
int plot_Column(const plot_Axes& axes, double time);
int plot_Row(const plot_Axes& axes, double value);

// The smallest step of 1, 2 or 5 times a power of ten that cuts span into at most `intervals`
// pieces (intervals >= 1, span > 0).
double plot_TickStep(double span, int intervals);

// A tick's number: as many decimals as the step needs ("-0.5", "100", "0.025"), or in exponent
// form ("1.5e+09") for magnitudes of ten million and beyond or steps below a millionth.
std::string plot_TickText(double value, double step, double largest);

struct plot_Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top first
};

inline constexpr uint32_t plot_kPaper = 0xffffff, plot_kInk = 0x000000, plot_kGrid = 0xe0e0e0,
                          plot_kCurve = 0x1060c0;

plot_Picture plot_Draw(const plot_Chart& chart);
// false when the file cannot be written.
bool plot_Write(const plot_Picture& picture, const std::string& path);
