#include "core/commands.h"

#include <unistd.h>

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
#include "platform/mp3.h"
#include "platform/music.h"
#include "platform/recorder.h"
#include "platform/window.h"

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
  SdlWindow window({.fullscreen = options.fullscreen, .scale = options.scale, .vsync = options.vsync});
  std::string reason;
  if (!window.Connect(reason)) {
    std::fprintf(stderr, "tarnu: no display to play on (%s); 'tarnu render' runs the show without one\n",
                 reason.c_str());
    return 1;
  }
  // Muted, the built-in player counts the position from the real clock.
  Mp3Music music;
  scr_SetBackend(&window);
  if (!options.mute) mzx_SetBackend(&music);
  tim_UseRealClock();
  int status = ent_Show({});
  mzx_SetBackend(nullptr);
  scr_SetBackend(nullptr);
  return status;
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
