// tarnu shot and tarnu probe: one section built as start-up builds it, on the virtual clock, without
// the rest of the show. shot saves the frame the section shows at a scene time; probe prints the
// value of one label at scene times, or draws it over a span of scene time as a chart.
#pragma once

#include <cmath>
#include <string>
#include <vector>

struct cmd_ShotOptions {
  std::string section;
  std::string output;  // PNG of the last frame as the display shows it; with frames, a name with %d
  std::string raw;     // optional PGM of the same frame's intensities
  std::string dir = ".";
  double seconds = 0;
  double fps = 50;
  int frames = 1;      // pictures saved: at seconds, seconds + every, ... numbered from 1
  double every = 1;    // seconds of scene time between them
};

struct cmd_ProbeOptions {
  std::string section;
  std::string label;
  std::string dir = ".";
  std::vector<std::string> times;  // seconds, printed as given; none: "0"
  // A chart instead of lines: the value at from, from + step, from + 2 step, ... below to, and at to.
  std::string plot;                         // PNG file
  double from = NAN, to = NAN, step = NAN;  // seconds; NaN: not given (step: (to - from) / 1000)
  std::string size;                         // "WxH" pixels; empty: 800x400
};

inline constexpr int cmd_kMostPlotSamples = 1000000;
inline constexpr double cmd_kLatestPlotTime = 1e9;  // seconds either side of 0

// The section shown on a virtual clock starting at 0, frame k at k / fps seconds of scene time; the
// frame at round(t * fps) for each time t asked for is written as a picture. With several frames
// the output names carry the picture's number where their %d (or %03d ...) stands.
int cmd_Shot(const cmd_ShotOptions& options);
// What is wrong with a shot's options ("" when nothing is): an output that does not end in .png,
// several frames without a %d in the output (or in --raw), pictures less than a frame apart.
// A usage error: main prints it and ends with status 2.
std::string cmd_ShotUsage(const cmd_ShotOptions& options);
// name with its one %d conversion ("%d", "%03d", "%3d") replaced by number and "%%" by "%".
std::string cmd_NumberedName(const std::string& name, int64_t number);
// What is wrong with a probe's options ("" when nothing is): a plot without its span or with a
// step that is not above 0 or gives more than cmd_kMostPlotSamples samples, a bad size, plot
// options without --plot, --times with it. A usage error: main prints it and ends with status 2.
std::string cmd_ProbeUsage(const cmd_ProbeOptions& options);
// The label built once and asked for its value at each time, in the order given: "<time> <value>"
// lines, or with a plot, the chart written as a PNG (times increasing).
int cmd_Probe(const cmd_ProbeOptions& options);
