// tarnu play: the show from start-up to shutdown on the real clock, in an SDL window, with the
// music decoded by libmpg123 and played through SDL audio (or, muted, a position that follows the
// clock), and the authoring features of the player (app/player.h). Without a display it prints one
// line that points to tarnu render and returns 1 before the archive is read.
#pragma once

#include <string>

#include "app/player.h"

struct cmd_PlayOptions {
  std::string dir = ".";
  bool fullscreen = false;  // desktop full screen
  int scale = 1;            // the window starts at scale x 640 x 480
  bool vsync = true;        // one frame per screen refresh; off: as fast as the machine can
  bool mute = false;        // no audio device: the music's position follows the clock
  bool liveInput = false;   // held keys fill the key-down table, the pointer feeds `mouse`
  ply_Options player;
};

int cmd_Play(const cmd_PlayOptions& options);
