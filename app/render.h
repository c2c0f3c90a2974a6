// tarnu render: the whole show on a virtual clock that advances 1000 / fps ms after every frame
// shown, as fast as the machine renders; with an output, every frame goes to a video file (through
// the ffmpeg program) with the music from the moment it starts in the show. With a section, that
// section alone from scene time 0 for a number of seconds, silent unless a position in the music
// is given to start the sound from. A failed render leaves no file under the output's name and no
// partial files beside it. Without an output, one line on standard error sums the render up.
#pragma once

#include <cmath>
#include <string>

struct cmd_RenderOptions {
  std::string output;  // video file; empty: render without encoding
  std::string dir = ".";
  double fps = 60;
  int scale = 1;       // the video is 640 x 480 times this
  bool trace = false;  // print the running order's events
  bool hash = false;   // print a fingerprint of every frame shown
  std::string section;  // render this section alone; empty: the whole show
  double seconds = 10;  // the section's length
  double music = NAN;   // seconds into tarnu.mp3 that the section's sound starts from; NaN: silent
};

// What is wrong with the options ("" when nothing is): --seconds or --music without --section, or
// --trace with it. A usage error: main prints it and ends with status 2.
std::string cmd_RenderUsage(const cmd_RenderOptions& options, bool secondsGiven);
int cmd_Render(const cmd_RenderOptions& options);
