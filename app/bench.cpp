/*
 * Builds every section of the script, timing the archive set-up and all the builds together as
 * start-up, then renders a fixed number of frames of each section and records each frame's wall
 * time. cmd_Bench installs a FrameRecorder as the console, starts the virtual clock and builds the
 * scenes in the order of run_Sections. It then hands each scene's root to TimeSection. TimeSection
 * sorts the per-frame times to pick the median and worst, and takes the picture size from the
 * recorder's last frame. PrintTable or PrintJson formats the rows.
 */
#include "app/bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/command.h"
#include "app/runner.h"
#include "core/plugin.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/recorder.h"
#include "plugins/image/mixer_kernels.h"

namespace {

// One row of the report: the section's name, the size of the last picture it recorded, and its
// median and worst frame times in milliseconds.
struct SectionTiming {
  std::string name;
  int32_t width = 0, height = 0;
  double medianMs = 0, worstMs = 0;
};

// Measured on the monotonic steady clock, so changes to the system clock do not skew the figures;
// fractions of a millisecond are kept.
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Times each of the frames consecutive calls to run_SectionFrame on its own. tim_StartScene(0) is
// called once before the loop, and every frame is passed its index k and the fixed rate of 60.
SectionTiming TimeSection(const run_Section& section, PlugIn* root, int frames, const FrameRecorder& console) {
  constexpr double kFps = 60;
  std::vector<double> times;
  tim_StartScene(0);
  for (int k = 0; k < frames; k++) {
    auto start = std::chrono::steady_clock::now();
    run_SectionFrame(root, k, kFps);
    times.push_back(MillisecondsSince(start));
  }
  // Sorting lets the median be read at index size/2 and the worst at the back: with 300 frames the
  // median is the element at index 150. frames must be at least 1, since both reads index into
  // times.
  std::sort(times.begin(), times.end());
  // The size is read from the last frame the console recorded, which is the final frame of this
  // section.
  SectionTiming timing{std::string(section.name), console.last().picture.width, console.last().picture.height};
  timing.medianMs = times[times.size() / 2];
  timing.worstMs = times.back();
  return timing;
}

// The instruction set the Mixer's pixel operations run on here: figures from machines differ by it.
const char* KernelSetName() { return mix_Kernels() ? mix_Kernels()->name : "none (scalar)"; }

void PrintTable(const std::vector<SectionTiming>& timings, double startupMs) {
  std::printf("%-12s %10s %10s %10s %10s\n", "section", "size", "median ms", "worst ms", "fps");
  for (const SectionTiming& t : timings) {
    std::string size = std::to_string(t.width) + "x" + std::to_string(t.height);
    // fps is 1000 divided by the median, so a 4 ms median prints 250; a median of 0 prints 0
    // rather than dividing by zero.
    std::printf("%-12s %10s %10.3f %10.3f %10.0f\n", t.name.c_str(), size.c_str(), t.medianMs, t.worstMs,
                t.medianMs > 0 ? 1000 / t.medianMs : 0.0);
  }
  std::printf("start-up (compiling and building every section): %.1f ms\n", startupMs);
  std::printf("mixer vector kernels: %s\n", KernelSetName());
}

// The separator is printed before every element but the first (i nonzero), so no trailing comma
// appears before the closing ']'.
void PrintJson(const std::vector<SectionTiming>& timings, double startupMs) {
  std::printf("{\"sections\": [");
  for (size_t i = 0; i < timings.size(); i++) {
    const SectionTiming& t = timings[i];
    std::printf("%s{\"section\": \"%s\", \"width\": %d, \"height\": %d, \"median_ms\": %.6f, "
                "\"worst_ms\": %.6f, \"fps\": %.3f}",
                i ? ", " : "", t.name.c_str(), t.width, t.height, t.medianMs, t.worstMs,
                t.medianMs > 0 ? 1000 / t.medianMs : 0.0);
  }
  std::printf("], \"startup_ms\": %.3f, \"mixer_kernels\": \"%s\"}\n", startupMs, KernelSetName());
}

}  // namespace

int cmd_Bench(const cmd_BenchOptions& options) {
  cmd_EnterDirectory(options.dir);
  FrameRecorder console;
  cmd_Console installed(&console);
  cmd_StartVirtualClock();
  auto start = std::chrono::steady_clock::now();
  dat_InitFileSystem(dat_ArchiveFile, true);
  std::vector<run_Scene> scenes;
  for (const run_Section& section : run_Sections) scenes.push_back(run_BuildSection(section.name));
  // Start-up stops here, before any frame, so it covers only the archive set-up and the section
  // builds.
  double startupMs = MillisecondsSince(start);

  std::vector<SectionTiming> timings;
  for (size_t i = 0; i < scenes.size(); i++)
    timings.push_back(TimeSection(run_Sections[i], scenes[i].root, options.frames, console));
  if (options.json) PrintJson(timings, startupMs);
  else PrintTable(timings, startupMs);
  return 0;
}
