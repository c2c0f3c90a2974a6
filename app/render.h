// tarnu render: the whole show on a virtual clock that advances 1000 / fps ms after every frame
// shown, as fast as the machine renders; with an output, every frame goes to a video file (through
// the ffmpeg program) with the music from the moment it starts in the show. A failed render leaves
// no file under the output's name and no partial files beside it.
#pragma once

#include <string>

struct cmd_RenderOptions {
  std::string output;  // video file; empty: render without encoding
  std::string dir = ".";
  double fps = 60;
  int scale = 1;       // the video is 640 x 480 times this
  bool trace = false;  // print the running order's events
  bool hash = false;   // print a fingerprint of every frame shown
};

int cmd_Render(const cmd_RenderOptions& options);
