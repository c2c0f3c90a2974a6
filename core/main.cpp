// The tarnu command line: plays the show (the default), or renders it offline on a virtual clock.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "core/clock.h"
#include "core/entry.h"
#include "core/timeline.h"
#include "platform/display.h"
#include "platform/music.h"

namespace {

struct PlayOptions {
  std::string dir = ".";
};

struct RenderOptions {
  std::string output;
  std::string dir = ".";
  // The option check keeps this between 1 and 1000, so the clock step 1000/fps is always finite.
  double fps = 60;
  bool trace = false;
};

// The show reads its files from the current directory.
void EnterDirectory(const std::string& dir) {
  // A directory that can't be entered ends the program with status 1, before the show starts.
  if (chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "tarnu: can't enter the directory '%s'\n", dir.c_str());
    std::exit(1);
  }
}

// Play uses the real clock and no hooks.
int RunPlay(const PlayOptions& options) {
  EnterDirectory(options.dir);
  tim_UseRealClock();
  return ent_Show({});
}

int RunRender(const RenderOptions& options) {
  // OUT is accepted by the parser, but any non-empty value stops here with status 1, before the
  // directory is entered.
  if (!options.output.empty()) {
    std::fprintf(stderr, "tarnu: video output is not available yet; run 'tarnu render' without OUT\n");
    return 1;
  }
  EnterDirectory(options.dir);
  tim_UseVirtualClock();
  // Frames shown so far; after frame n the clock reads n*1000/fps ms, so at 60 fps the third frame
  // sets it to 50 ms.
  int64_t shown = 0;
  ent_Hooks hooks;
  hooks.frameShown = [&] { tim_SetVirtual(double(++shown) * 1000.0 / options.fps); };
  if (options.trace)
    hooks.event = [](int64_t frame, int32_t position, const tml_Event& event) {
      // The cast to long long keeps the value matching %lld whatever int64_t is.
      std::printf("%lld %d %s\n", static_cast<long long>(frame), position, tml_Describe(event).c_str());
    };
  return ent_Show(hooks);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"tarnu: a real-time audiovisual demo engine.\n"
               "Plays the music \"tarnu.mp3\" and, in step with it, the eleven scenes that the script\n"
               "\"tarnu.plg\" describes, with pictures and data from the archive \"tarnu.dat\".\n"
               "Without a command it plays the show from the current directory; Escape ends it.",
               "tarnu"};
  // No subcommand is allowed, and then play runs with its defaults.
  app.require_subcommand(0, 1);

  PlayOptions play;
  CLI::App* playCommand = app.add_subcommand("play", "Play the show (the default command).");
  playCommand->add_option("--dir", play.dir, "Directory holding tarnu.plg, tarnu.dat and tarnu.mp3")
      ->capture_default_str();

  RenderOptions render;
  CLI::App* renderCommand = app.add_subcommand(
      "render", "Run the whole show offline on a virtual clock that advances 1000/FPS ms after every frame.");
  renderCommand->add_option("OUT", render.output, "Video file to write (not available yet)");
  renderCommand->add_option("--dir", render.dir, "Directory holding tarnu.plg, tarnu.dat and tarnu.mp3")
      ->capture_default_str();
  renderCommand->add_option("--fps", render.fps, "Frames per second of the virtual clock")
      ->capture_default_str()
      ->check(CLI::Range(1.0, 1000.0));
  renderCommand->add_flag("--trace", render.trace,
                          "Print one line per timeline event: <frame> <position> <event>, where event is\n"
                          "play, scene K, speed S, fade or end");

  // On help or a parse error this returns from main with CLI11's exit code.
  CLI11_PARSE(app, argc, argv);
  // Only render is checked: the play command and no command both run play.
  if (renderCommand->parsed()) return RunRender(render);
  return RunPlay(play);
}
