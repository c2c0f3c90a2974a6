/*
 * Runs the show in a window on the real clock: it enters the show's folder, loads the show, checks
 * the player options against the running order, connects the window, installs the console and the
 * music backend, then hands over to the player loop. A usage problem returns cmd_UsageStatus and a
 * window that can't connect returns 1, both before the loop starts.
 */
#include "app/play.h"

#include <cstdio>

#include "app/command.h"
#include "app/player.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/mp3.h"
#include "platform/music.h"
#include "platform/window.h"

int cmd_Play(const cmd_PlayOptions& options) {
  cmd_EnterDirectory(options.dir);
  run_Show show = run_LoadShow();
  if (std::string problem = ply_Usage(options.player, show.order); !problem.empty()) {
    std::fprintf(stderr, "tarnu play: %s\n", problem.c_str());
    return cmd_UsageStatus;
  }
  SdlWindow window({.fullscreen = options.fullscreen,
                    .scale = options.scale,
                    .vsync = options.vsync,
                    .authoringKeys = options.player.watch,
                    .liveInput = options.liveInput,
                    .title = show.title});
  std::string reason;
  if (!window.Connect(reason)) {
    std::fprintf(stderr, "tarnu: no display to play on (%s); 'tarnu render' runs the show without one\n",
                 reason.c_str());
    return 1;
  }
  // Muted, the built-in player counts the position from the real clock.
  Mp3Music music;
  cmd_Console installed(&window);
  mzx_SetBackend(options.mute ? nullptr : &music);
  // Declared after music, so it is destroyed first: on any return or exception from ply_Run the
  // backend stops pointing at music before music itself goes.
  struct UninstallMusic {
    ~UninstallMusic() { mzx_SetBackend(nullptr); }
  } uninstallMusic;
  tim_UseRealClock();
  return ply_Run(window, options.player, std::move(show));
}
