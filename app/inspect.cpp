/*
 * Two offline commands. shot runs a section frame by frame on the virtual clock into a recording
 * console and writes its last frame as PNG (and optionally PGM), naming each picture from a
 * printf-like %d. probe compiles a section and prints a plug-in's value at given times, or samples
 * it over a range into a chart. Each command has a Usage function that returns "" or the refusal
 * to print. Each command resolves its paths, then enters the directory, starts the clock and opens
 * the archive in that order.
 */
#include "app/inspect.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/command.h"
#include "app/plot.h"
#include "app/runner.h"
#include "core/factory.h"
#include "core/plugin.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/recorder.h"

namespace {

// A %d conversion of a name: where it starts and ends, and its zero flag and width ("%03d").
struct Conversion {
  size_t start = 0, end = 0;
  bool zeros = false;
  int width = 0;
};

// The name's %d conversions; "%%" is a percent sign, any other "%" stands for itself.
std::vector<Conversion> Conversions(const std::string& name) {
  std::vector<Conversion> found;
  for (size_t i = 0; i < name.size(); i++) {
    if (name[i] != '%') continue;
    if (i + 1 < name.size() && name[i + 1] == '%') {
      i++;
      continue;
    }
    // For "shot_%03d.png" the conversion starts at 5, has zeros and width 3, and ends at 9; a '%'
    // not followed by [0][digits]d stays literal.
    Conversion conversion{i, i + 1};
    size_t at = i + 1;
    if (at < name.size() && name[at] == '0') conversion.zeros = true, at++;
    // Width stops growing once it reaches 100, so in "%1000d" the leftover digit is not 'd' and
    // the text stays literal.
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && conversion.width < 100)
      conversion.width = conversion.width * 10 + (name[at++] - '0');
    // Jumping i to the 'd' makes the scan resume after the conversion.
    if (at < name.size() && name[at] == 'd') conversion.end = at + 1, found.push_back(conversion), i = at;
  }
  return found;
}

bool EndsInPng(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  // Compares case-insensitively, so ".PNG" is accepted.
  for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
  return end == ".png";
}

}  // namespace

std::string cmd_NumberedName(const std::string& name, int64_t number) {
  std::vector<Conversion> conversions = Conversions(name);
  std::string result;
  for (size_t i = 0; i < name.size(); i++) {
    // Only the first conversion is replaced, which is why the usage check refuses more than one.
    if (!conversions.empty() && i == conversions.front().start) {
      std::string digits = std::to_string(number);
      const Conversion& conversion = conversions.front();
      // Number 7 gives "007" with "%03d" and "  7" with "%3d"; a longer number such as 1234 is not
      // cut.
      if (digits.size() < size_t(conversion.width))
        digits.insert(0, size_t(conversion.width) - digits.size(), conversion.zeros ? '0' : ' ');
      result += digits;
      i = conversion.end - 1;
    } else {
      result += name[i];
      // A "%%" outside a conversion becomes a single '%'.
      if (name[i] == '%' && i + 1 < name.size() && name[i + 1] == '%') i++;
    }
  }
  return result;
}

std::string cmd_ShotUsage(const cmd_ShotOptions& options) {
  if (!EndsInPng(options.output)) return "the picture's name must end in .png: '" + options.output + "'";
  // An empty raw name means no PGM is written, so it is skipped.
  for (const std::string* name : {&options.output, &options.raw}) {
    if (name->empty()) continue;
    size_t conversions = Conversions(*name).size();
    if (conversions > 1) return "'" + *name + "' has more than one %d";
    if (options.frames > 1 && conversions == 0)
      return "--frames needs a %d in '" + *name + "' for the picture's number, e.g. shot_%03d.png";
  }
  // every × fps below 1 would put two pictures on one frame; for example fps 30 with every 0.02
  // gives 0.6.
  if (options.frames > 1 && options.every * options.fps < 1)
    return "--every must be at least one frame apart: 1/FPS seconds (--fps " + std::to_string(int(options.fps)) + ")";
  return "";
}

int cmd_Shot(const cmd_ShotOptions& options) {
  // Paths are made absolute before the directory changes, so relative outputs land where the user
  // stood.
  std::string output = cmd_FromHere(options.output), raw = cmd_FromHere(options.raw);
  cmd_EnterDirectory(options.dir);
  FrameRecorder console;
  cmd_Console installed(&console);
  cmd_StartVirtualClock();
  dat_InitFileSystem(dat_ArchiveFile, true);
  run_Scene scene = run_BuildSection(options.section);

  // k carries over from picture to picture, so each frame runs once and in order.
  int64_t k = 0;  // the next frame to show
  for (int picture = 1; picture <= options.frames; picture++) {
    double seconds = options.seconds + double(picture - 1) * options.every;
    // At 30 fps, 1.5 s gives frame 45, so frames up to 45 run. If wanted is below k, no frame runs
    // and the last picture is written again.
    auto wanted = static_cast<int64_t>(std::llround(seconds * options.fps));
    for (; k <= wanted; k++) run_SectionFrame(scene.root, k, options.fps);
    if (console.presented() == 0) throw cmd_Failure("section '" + options.section + "' showed no frame");
    std::string png = cmd_NumberedName(output, picture), pgm = cmd_NumberedName(raw, picture);
    if (!rec_WritePng(console.last(), png)) throw cmd_Failure("can't write '" + png + "'");
    if (!raw.empty() && !rec_WritePgm(console.last(), pgm)) throw cmd_Failure("can't write '" + pgm + "'");
  }
  return 0;
}

namespace {

constexpr int kDefaultPlotSteps = 1000;
constexpr double kPlotWidth = 800, kPlotHeight = 400;
// A step that divides the span in q pieces up to this far short of or past a whole number still
// counts as dividing it exactly: (to - from) / 1000 does not always come back to 1000.
constexpr double kWholeSteps = 1e-6;

// "WxH" with both sides within the chart's bounds; false when it is not.
bool ParseSize(const std::string& text, int& width, int& height) {
  if (text.empty()) {
    width = int(kPlotWidth), height = int(kPlotHeight);
    return true;
  }
  char end = 0;
  // The trailing %c catches extra text: "800x400" converts two items, while "800x400px" converts
  // three and is refused.
  if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &end) != 2) return false;
  return width >= plot_kMinWidth && width <= plot_kMaxSide && height >= plot_kMinHeight && height <= plot_kMaxSide;
}

double PlotStep(const cmd_ProbeOptions& options) {
  // A NaN step means none was given, which divides the span into 1000 steps.
  return std::isnan(options.step) ? (options.to - options.from) / kDefaultPlotSteps : options.step;
}

// The number of samples from + k step below to, at least the one at from (to itself is one more).
double StepsBelowEnd(const cmd_ProbeOptions& options) {
  // From 0 to 1 with step 0.3, 3.33 rounds up to 4 samples (0, 0.3, 0.6, 0.9). With step 0.25 the
  // ratio is exactly 4, and subtracting kWholeSteps keeps it at 4 rather than 5, even when
  // rounding nudges it just over 4.
  return std::max(1.0, std::ceil((options.to - options.from) / PlotStep(options) - kWholeSteps));
}

bool Given(double option) { return !std::isnan(option); }

// The plug-in's value at a scene time, the scene clock started at 0 and running at speed 1.
float ValueAt(PlugIn* probed, double seconds) {
  // The scene clock restarts for each sample, so a value depends only on its time, which is set in
  // milliseconds.
  tim_StartScene(0);
  tim_SetVirtual(seconds * 1000);
  return probed->RequestValue();
}

plot_Chart SampleChart(PlugIn* probed, const cmd_ProbeOptions& options) {
  plot_Chart chart;
  chart.title = options.label + " (" + options.section + ")";
  chart.from = options.from, chart.to = options.to;
  // The size has already passed cmd_ProbeUsage, so the result is not checked here.
  ParseSize(options.size, chart.width, chart.height);
  const double step = PlotStep(options);
  const auto below = static_cast<int64_t>(StepsBelowEnd(options));
  chart.samples.reserve(size_t(below) + 1);
  for (int64_t k = 0; k < below; k++) {
    double time = options.from + double(k) * step;
    chart.samples.push_back({time, ValueAt(probed, time)});
  }
  // to is sampled on its own, so the last point lies exactly at to and not at from + k × step with
  // its rounding.
  chart.samples.push_back({options.to, ValueAt(probed, options.to)});
  return chart;
}

}  // namespace

std::string cmd_ProbeUsage(const cmd_ProbeOptions& options) {
  if (options.plot.empty()) {
    if (Given(options.from) || Given(options.to) || Given(options.step) || !options.size.empty())
      return "--from, --to, --step and --size go with --plot";
    return "";
  }
  if (!options.times.empty()) return "--times does not go with --plot: the plot runs from --from to --to";
  if (!Given(options.from) || !Given(options.to)) return "--plot needs --from and --to";
  // The negated form also refuses NaN and infinities.
  if (!(std::fabs(options.from) <= cmd_kLatestPlotTime && std::fabs(options.to) <= cmd_kLatestPlotTime))
    return "--from and --to must lie within -1e9..1e9 seconds";
  // Written as !(from < to) so that NaN values fail too.
  if (!(options.from < options.to)) return "--from must be below --to";
  if (!(PlotStep(options) > 0)) return "--step must be above 0";
  // The sample count is checked here, before SampleChart reserves memory for it.
  if (!(StepsBelowEnd(options) < cmd_kMostPlotSamples))
    return "--step is too small: more than 1000000 samples from --from to --to";
  int width = 0, height = 0;
  if (!ParseSize(options.size, width, height)) return "--size must be WxH, W in 200..4096 and H in 120..4096";
  return "";
}

int cmd_Probe(const cmd_ProbeOptions& options) {
  std::string plot = cmd_FromHere(options.plot);
  cmd_EnterDirectory(options.dir);
  cmd_StartVirtualClock();
  dat_InitFileSystem(dat_ArchiveFile, true);
  std::unique_ptr<Definition> list = plg_Compile(options.section, nullptr);
  plg_SetSection(list.get());
  PlugIn* probed = plg_Get(list.get(), options.label);
  if (!plot.empty()) {
    if (!plot_Write(plot_Draw(SampleChart(probed, options)), plot)) throw cmd_Failure("can't write '" + plot + "'");
    return 0;
  }
  // With no times given, one sample is taken at "0". Each time is echoed as written and read with
  // strtod.
  for (const std::string& time : options.times.empty() ? std::vector<std::string>{"0"} : options.times)
    std::printf("%s %.9g\n", time.c_str(), double(ValueAt(probed, std::strtod(time.c_str(), nullptr))));
  return 0;
}
