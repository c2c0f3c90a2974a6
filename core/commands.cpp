#include "core/commands.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/clock.h"
#include "core/entry.h"
#include "core/factory.h"
#include "core/plugin.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/display.h"
#include "platform/music.h"
#include "platform/recorder.h"

namespace {

constexpr const char* kArchiveFile = "tarnu.dat";

// Paths given on the command line are taken from where the user stands, before the command
// enters the show's directory.
std::string FromHere(const std::string& path) {
  return path.empty() ? path : std::filesystem::absolute(path).string();
}

// The show reads its files from the current directory.
void EnterDirectory(const std::string& dir) {
  if (chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "tarnu: can't enter the directory '%s'\n", dir.c_str());
    std::exit(1);
  }
}

void PrintTraceLine(int64_t frame, int32_t position, const tml_Event& event) {
  std::printf("%lld %d %s\n", static_cast<long long>(frame), position, tml_Describe(event).c_str());
}

void StartVirtualClock() {
  tim_UseVirtualClock();
  tim_Base = 0;
  tim_Speed = 1;
}

}  // namespace

int cmd_Play(const cmd_PlayOptions& options) {
  EnterDirectory(options.dir);
  tim_UseRealClock();
  return ent_Show({});
}

int cmd_Render(const cmd_RenderOptions& options) {
  if (!options.output.empty()) {
    std::fprintf(stderr, "tarnu: video output is not available yet; run 'tarnu render' without OUT\n");
    return 1;
  }
  EnterDirectory(options.dir);
  StartVirtualClock();
  int64_t shown = 0;
  ent_Hooks hooks;
  hooks.frameShown = [&] { tim_SetVirtual(double(++shown) * 1000.0 / options.fps); };
  if (options.trace) hooks.event = PrintTraceLine;
  return ent_Show(hooks);
}

int cmd_Shot(const cmd_ShotOptions& options) {
  std::string output = FromHere(options.output), raw = FromHere(options.raw);
  EnterDirectory(options.dir);
  FrameRecorder console;
  scr_SetBackend(&console);
  StartVirtualClock();
  dat_InitFileSystem(kArchiveFile, true);
  ent_Scene scene = ent_BuildSection(options.section);

  auto lastFrame = static_cast<int64_t>(std::llround(options.seconds * options.fps));
  for (int64_t k = 0; k <= lastFrame; k++) {
    tim_SetVirtual(double(k) * 1000.0 / options.fps);
    scene.root->RequestStream(ent_ShowRequest, ent_ShowRequest);
  }
  scr_SetBackend(nullptr);
  if (console.presented() == 0) {
    std::fprintf(stderr, "tarnu: section '%s' showed no frame\n", options.section.c_str());
    return 1;
  }
  if (!rec_WritePng(console.last(), output)) {
    std::fprintf(stderr, "tarnu: can't write '%s'\n", output.c_str());
    return 1;
  }
  if (!raw.empty() && !rec_WritePgm(console.last(), raw)) {
    std::fprintf(stderr, "tarnu: can't write '%s'\n", raw.c_str());
    return 1;
  }
  return 0;
}

namespace {

struct SectionTiming {
  std::string name;
  int32_t width = 0, height = 0;
  double medianMs = 0, worstMs = 0;
};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

SectionTiming TimeSection(const ent_Section& section, PlugIn* root, int frames, const FrameRecorder& console) {
  std::vector<double> times;
  tim_Base = 0;
  tim_Speed = 1;
  for (int k = 0; k < frames; k++) {
    tim_SetVirtual(k * 1000.0 / 60);
    auto start = std::chrono::steady_clock::now();
    root->RequestStream(ent_ShowRequest, ent_ShowRequest);
    times.push_back(MillisecondsSince(start));
  }
  std::sort(times.begin(), times.end());
  SectionTiming timing{std::string(section.name), console.last().width, console.last().height};
  timing.medianMs = times[times.size() / 2];
  timing.worstMs = times.back();
  return timing;
}

void PrintTable(const std::vector<SectionTiming>& timings, double startupMs) {
  std::printf("%-12s %10s %10s %10s %10s\n", "section", "size", "median ms", "worst ms", "fps");
  for (const SectionTiming& t : timings) {
    std::string size = std::to_string(t.width) + "x" + std::to_string(t.height);
    std::printf("%-12s %10s %10.3f %10.3f %10.0f\n", t.name.c_str(), size.c_str(), t.medianMs, t.worstMs,
                t.medianMs > 0 ? 1000 / t.medianMs : 0.0);
  }
  std::printf("start-up (compiling and building every section): %.1f ms\n", startupMs);
}

void PrintJson(const std::vector<SectionTiming>& timings, double startupMs) {
  std::printf("{\"sections\": [");
  for (size_t i = 0; i < timings.size(); i++) {
    const SectionTiming& t = timings[i];
    std::printf("%s{\"section\": \"%s\", \"width\": %d, \"height\": %d, \"median_ms\": %.6f, "
                "\"worst_ms\": %.6f, \"fps\": %.3f}",
                i ? ", " : "", t.name.c_str(), t.width, t.height, t.medianMs, t.worstMs,
                t.medianMs > 0 ? 1000 / t.medianMs : 0.0);
  }
  std::printf("], \"startup_ms\": %.3f}\n", startupMs);
}

}  // namespace

int cmd_Bench(const cmd_BenchOptions& options) {
  EnterDirectory(options.dir);
  FrameRecorder console;
  scr_SetBackend(&console);
  StartVirtualClock();
  auto start = std::chrono::steady_clock::now();
  dat_InitFileSystem(kArchiveFile, true);
  std::vector<ent_Scene> scenes;
  for (const ent_Section& section : ent_Sections) scenes.push_back(ent_BuildSection(section.name));
  double startupMs = MillisecondsSince(start);

  std::vector<SectionTiming> timings;
  for (size_t i = 0; i < scenes.size(); i++)
    timings.push_back(TimeSection(ent_Sections[i], scenes[i].root, options.frames, console));
  scr_SetBackend(nullptr);
  if (options.json) PrintJson(timings, startupMs);
  else PrintTable(timings, startupMs);
  return 0;
}

int cmd_Probe(const cmd_ProbeOptions& options) {
  EnterDirectory(options.dir);
  StartVirtualClock();
  dat_InitFileSystem(kArchiveFile, true);
  std::unique_ptr<Definition> list = plg_Compile(options.section, nullptr);
  plg_SetSection(list.get());
  PlugIn* probed = plg_Get(list.get(), options.label);
  for (const std::string& time : options.times) {
    tim_Base = 0;
    tim_Speed = 1;
    tim_SetVirtual(std::strtod(time.c_str(), nullptr) * 1000);
    std::printf("%s %.9g\n", time.c_str(), double(probed->RequestValue()));
  }
  return 0;
}
