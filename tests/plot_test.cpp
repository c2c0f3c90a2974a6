// Charts of a value over scene time: round tick steps and their numbers, the curve's pixels where the
// documented axis mapping puts them (for values taken as tarnu probe takes them), gaps for
// non-finite values, and the usage errors of tarnu probe --plot.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/plot.h"
#include "platform/font.h"
#include "tests/support.h"

namespace {

struct StepCase {
  double span;
  int intervals;
  double step;
};

TEST(Plot, TickStepsAreOneTwoOrFiveTimesAPowerOfTen) {
  const StepCase cases[] = {
      {200, 8, 50},    {2, 10, 0.2},    {1, 10, 0.1},   {100, 10, 10},   {6, 3, 2},      {7, 1, 10},
      {3, 1, 5},       {0.001, 10, 1e-4}, {1e9, 4, 5e8}, {0.02, 8, 0.005}, {13, 2, 10},   {1.1, 1, 2},
  };
  for (const StepCase& c : cases)
    EXPECT_DOUBLE_EQ(plot_TickStep(c.span, c.intervals), c.step) << c.span << " in " << c.intervals;
}

struct TextCase {
  double value, step, largest;
  const char* text;
};

TEST(Plot, TickNumbersShowAsManyDecimalsAsTheStep) {
  const TextCase cases[] = {
      {-0.5, 0.5, 2, "-0.5"},      {100, 50, 100, "100"},       {0.025, 0.005, 0.1, "0.025"},
      {0, 0.1, 1, "0.0"},          {0.3, 0.1, 1, "0.3"},        {10.0003, 1e-4, 10.001, "10.0003"},
      {1.5e9, 1e8, 2e9, "1.5e+09"}, {3e-7, 1e-7, 5e-7, "3e-07"}, {-2e7, 1e7, 3e7, "-2e+07"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(plot_TickText(c.value, c.step, c.largest), c.text) << c.value;
}

struct RangeCase {
  int width, height;
  std::vector<double> values;
  double lo, hi, step;
};

// The value axis: the finite values rounded out to whole steps, as many as the height has room for
// (one per 40 pixels of text scale 1, two at least).
TEST(Plot, TheValueAxisRoundsOutToWholeSteps) {
  const RangeCase cases[] = {
      {800, 400, {-100, 50, 100}, -100, 100, 50},
      {800, 400, {100.0000076, -99.99999}, -100, 100, 50},  // single-precision peaks
      {800, 400, {-58.8, 95.1}, -60, 100, 20},
      {200, 120, {-100, 100}, -100, 100, 100},  // room for one interval: a range across 0 needs two
      {200, 120, {3, 1e6}, 0, 1e6, 5e5},
      {800, 400, {0.1, 0.1}, 0.09, 0.11, 0.005},  // flat: a tenth of the value either side
      {800, 400, {NAN, -INFINITY}, -1, 1, 0.5},   // nothing finite: around 0
      {800, 400, {-3e38, 3e38}, -3e38, 3e38, 1e38},
  };
  for (const RangeCase& c : cases) {
    plot_Chart chart;
    chart.width = c.width, chart.height = c.height;
    for (double value : c.values) chart.samples.push_back({0, value});
    plot_Axes axes = plot_Arrange(chart);
    EXPECT_NEAR(axes.lo, c.lo, std::fabs(c.step) * 1e-9) << c.values[0];
    EXPECT_NEAR(axes.hi, c.hi, std::fabs(c.step) * 1e-9) << c.values[0];
    EXPECT_NEAR(axes.valueStep, c.step, std::fabs(c.step) * 1e-9) << c.values[0];
  }
}

// ---- reading charts ------------------------------------------------------------------------------------

struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  uint32_t at(int x, int y) const {
    const uint8_t* p = &bytes[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

// An 8-bit RGB PNG file; an empty picture when the file is anything else.
Rgb ReadRgbPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Rgb rgb;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
  bool plainRgb = image.format == PNG_FORMAT_RGB;
  image.format = PNG_FORMAT_RGB;
  rgb.bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.bytes.data(), 0, nullptr) || !plainRgb) return {};
  rgb.width = int(image.width), rgb.height = int(image.height);
  return rgb;
}

Rgb ReadPicture(const plot_Picture& picture) {
  Rgb rgb{picture.width, picture.height, {}};
  for (uint32_t colour : picture.pixels)
    for (int shift : {16, 8, 0}) rgb.bytes.push_back(uint8_t(colour >> shift));
  return rgb;
}

// Whether text in the chart's ink, at scale, stands with its top left somewhere in the box
// [x0, x1) x [y0, y1): every font pixel of its glyphs ink, every other one of their cells paper.
bool HasText(const Rgb& rgb, const std::string& text, int scale, int x0, int y0, int x1, int y1) {
  auto matches = [&](int x, int y) {
    for (size_t i = 0; i < text.size(); i++) {
      const font_Rows* glyph = font_Glyph(text[i]);
      for (int row = 0; row < font_kHeight; row++)
        for (int col = 0; col < font_kWidth; col++) {
          bool ink = glyph && ((*glyph)[size_t(row)] >> (font_kWidth - 1 - col) & 1);
          int px = x + (int(i) * font_kAdvance + col) * scale, py = y + row * scale;
          if (px < 0 || py < 0 || px >= rgb.width || py >= rgb.height) return false;
          if (rgb.at(px, py) != (ink ? plot_kInk : plot_kPaper)) return false;
        }
    }
    return true;
  };
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      if (matches(x, y)) return true;
  return false;
}

std::string Seconds(double time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", time);
  return text;
}

// The documented mapping of an 800 x 400 chart (text scale 1) onto its plot area.
constexpr int kLeft = 80, kRight = 800 - 1 - 24, kTop = 32, kBottom = 400 - 1 - 40;

int Column(double time, double from, double to) {
  return kLeft + int(std::round((time - from) / (to - from) * (kRight - kLeft)));
}
int Row(double value, double lo, double hi) {
  return kBottom - int(std::round((value - lo) / (hi - lo) * (kBottom - kTop)));
}

const char* kSineShow = "intro.plg\ns = oscilator(fce=1,amp=100,freq=1);\n}\n";

// A sine of frequency 1 and amplitude 100 over 0..2 s: 1001 samples every 2 ms, the value axis
// rounded out to -100..100 in steps of 50.
TEST(Plot, TheCurveLiesWhereTheAxesPutItsValues) {
  TempDir show;
  WriteShow(show, kSineShow);
  RunResult plot = RunTarnu("probe intro.plg s --plot sine.png --from 0 --to 2", show.path());
  ASSERT_EQ(plot.status, 0) << plot.output;
  EXPECT_EQ(plot.output, "");
  Rgb chart = ReadRgbPng(show.File("sine.png"));
  ASSERT_EQ(chart.width, 800);
  ASSERT_EQ(chart.height, 400);

  // The values at a handful of the sample times, as tarnu probe prints them.
  const int ks[] = {0, 1, 40, 125, 200, 250, 333, 375, 500, 640, 875, 999};
  std::vector<double> times;
  std::string list;
  for (int k : ks) {
    times.push_back(0 + k * (2.0 / 1000));
    list += (list.empty() ? "" : ",") + Seconds(times.back());
  }
  times.push_back(2);
  list += ",2";
  RunResult probe = RunTarnu("probe intro.plg s --times " + list, show.path());
  ASSERT_EQ(probe.status, 0) << probe.output;
  std::istringstream lines(probe.output);
  for (double time : times) {
    std::string printed;
    double value = 0;
    ASSERT_TRUE(lines >> printed >> value) << probe.output;
    int x = Column(time, 0, 2), y = Row(value, -100, 100);
    EXPECT_EQ(chart.at(x, y), plot_kCurve) << "t " << time << " v " << value << " at " << x << "," << y;
    int mirrored = kBottom + kTop - y;  // the curve is nowhere near the opposite value
    if (std::abs(mirrored - y) > 8) {
      EXPECT_NE(chart.at(x, mirrored), plot_kCurve) << "t " << time;
    }
  }

  // The axes, drawn over by the curve where it touches them.
  int axisInk = 0, axisPixels = 0;
  for (int y = kTop; y <= kBottom; y++, axisPixels++) {
    EXPECT_TRUE(chart.at(kLeft, y) == plot_kInk || chart.at(kLeft, y) == plot_kCurve) << y;
    axisInk += chart.at(kLeft, y) == plot_kInk;
  }
  for (int x = kLeft; x <= kRight; x++, axisPixels++) {
    EXPECT_TRUE(chart.at(x, kBottom) == plot_kInk || chart.at(x, kBottom) == plot_kCurve) << x;
    axisInk += chart.at(x, kBottom) == plot_kInk;
  }
  EXPECT_GT(axisInk, axisPixels * 9 / 10);

  // Numbers at the ticks, left of the value axis and below the time axis, and the title.
  for (const char* number : {"-100", "-50", "0", "50", "100"})
    EXPECT_TRUE(HasText(chart, number, 1, 0, kTop - 8, kLeft, kBottom)) << number;
  for (const char* number : {"0.0", "0.2", "1.0", "1.8", "2.0"})
    EXPECT_TRUE(HasText(chart, number, 1, 0, kBottom + 1, 800, 400 - 7)) << number;
  EXPECT_TRUE(HasText(chart, "scene time (s)", 1, 0, kBottom + 1, 800, 400 - 7));
  EXPECT_TRUE(HasText(chart, "s (intro.plg)", 2, 0, 0, 800, kTop - 14));
  EXPECT_FALSE(HasText(chart, "150", 1, 0, 0, kLeft, 400));
}

// A step that does not divide the span: the samples run from, from + step, ... and end at to.
TEST(Plot, TheLastSampleIsAtTheEnd) {
  TempDir show;
  WriteShow(show, kSineShow);
  RunResult plot = RunTarnu("probe intro.plg s --plot sine.png --from 0 --to 1 --step 0.3 --size 1600x800",
                            show.path());
  ASSERT_EQ(plot.status, 0) << plot.output;
  Rgb chart = ReadRgbPng(show.File("sine.png"));
  ASSERT_EQ(chart.width, 1600);
  ASSERT_EQ(chart.height, 800);
  RunResult probe = RunTarnu("probe intro.plg s --times 0,0.3,1", show.path());
  std::istringstream lines(probe.output);
  // Text scale 2: the plot area runs over columns 160..1551 and rows 64..719. The samples' values
  // run from -58.8 to 95.1: the value axis from -60 to 100 in steps of 20.
  for (double time : {0.0, 0.3, 1.0}) {
    std::string printed;
    double value = 0;
    ASSERT_TRUE(lines >> printed >> value) << probe.output;
    int x = 160 + int(std::round(time * (1551 - 160)));
    int y = 719 - int(std::round((value + 60) / 160 * (719 - 64)));
    EXPECT_EQ(chart.at(x, y), plot_kCurve) << time;
  }
  EXPECT_TRUE(HasText(chart, "1.0", 2, 1400, 720, 1600, 800));
  EXPECT_TRUE(HasText(chart, "-60", 2, 0, 600, 160, 800));
}

TEST(Plot, NonFiniteValuesLeaveGaps) {
  plot_Chart chart;
  chart.from = 0, chart.to = 4;
  chart.samples = {{0, 50}, {1, 50}, {2, NAN}, {3, 50}, {3.5, INFINITY}, {3.75, 0}, {4, 100}};
  Rgb rgb = ReadPicture(plot_Draw(chart));
  // The value axis runs 0..100 in steps of 20.
  int y = Row(50, 0, 100);
  auto curve = [&](double time) { return rgb.at(Column(time, 0, 4), y) == plot_kCurve; };
  EXPECT_TRUE(curve(0));
  EXPECT_TRUE(curve(0.5));
  EXPECT_TRUE(curve(1));
  EXPECT_FALSE(curve(1.5));
  EXPECT_FALSE(curve(2));
  EXPECT_FALSE(curve(2.5));
  EXPECT_TRUE(curve(3));  // a dot between two gaps
  EXPECT_FALSE(curve(3.25));
  EXPECT_EQ(rgb.at(Column(3.75, 0, 4), Row(0, 0, 100)), plot_kCurve);
  EXPECT_EQ(rgb.at(Column(4, 0, 4), Row(100, 0, 100)), plot_kCurve);
  for (const char* number : {"0", "20", "100"}) EXPECT_TRUE(HasText(rgb, number, 1, 0, kTop - 8, kLeft, kBottom));

  chart.samples = {{0, NAN}, {4, -INFINITY}};
  for (uint32_t colour : plot_Draw(chart).pixels) ASSERT_NE(colour, plot_kCurve);
}

TEST(Plot, HelpListsThePlotOptions) {
  TempDir dir;
  RunResult help = RunTarnu("probe --help", dir.path());
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"--times", "--plot", "--from", "--to", "--step", "--size"})
    EXPECT_NE(help.output.find(word), std::string::npos) << word;
}

TEST(Plot, UsageErrorsEndWithOneLineAndStatusTwo) {
  TempDir show;
  WriteShow(show, kSineShow);
  const char* cases[] = {
      "--plot p.png",
      "--plot p.png --from 0",
      "--plot p.png --to 1",
      "--plot p.png --from 1 --to 1",
      "--plot p.png --from 2 --to 1",
      "--plot p.png --from 0 --to 1 --step 0",
      "--plot p.png --from 0 --to 1 --step -0.5",
      "--plot p.png --from 0 --to 1 --step 0.000001",  // 1,000,001 samples
      "--plot p.png --from 0 --to 1e300",
      "--plot p.png --from 0 --to 1 --size 100x100",
      "--plot p.png --from 0 --to 1 --size 800x400x",
      "--plot p.png --from 0 --to 1 --times 0.5",
      "--from 0 --to 1",
      "--step 0.1",
  };
  for (const char* arguments : cases) {
    RunResult result = RunTarnu(std::string("probe intro.plg s ") + arguments, show.path());
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_EQ(result.output.rfind("tarnu probe: ", 0), 0u) << result.output;
    EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
    EXPECT_FALSE(std::filesystem::exists(show.File("p.png"))) << arguments;
  }
  // A million samples are not too many.
  EXPECT_EQ(RunTarnu("probe intro.plg s --plot p.png --from 0 --to 0.999999 --step 0.000001", show.path()).status, 0);
}

}  // namespace
