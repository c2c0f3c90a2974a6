// The tarnu commands behind the command line. Each sets up the clock, the console and the music
// it needs, runs, and returns the process status. Script and data errors end the process through
// the fatal-error routines, as in the show.
#pragma once

#include <string>
#include <vector>

struct cmd_PlayOptions {
  std::string dir = ".";
  bool fullscreen = false;  // desktop full screen
  int scale = 1;            // the window starts at scale x 640 x 480
  bool vsync = false;       // off: frames are made as fast as the machine can
  bool mute = false;        // no audio device: the music's position follows the clock
};

struct cmd_RenderOptions {
  std::string output;  // video file; empty: render without encoding
  std::string dir = ".";
  double fps = 60;
  int scale = 1;       // the video is 640 x 480 times this
  bool trace = false;
};

struct cmd_ShotOptions {
  std::string section;
  std::string output;  // PNG of the last frame as the display shows it
  std::string raw;     // optional PGM of the same frame's intensities
  std::string dir = ".";
  double seconds = 0;
  double fps = 50;
};

struct cmd_ProbeOptions {
  std::string section;
  std::string label;
  std::string dir = ".";
  std::vector<std::string> times = {"0"};  // seconds, printed as given
};

struct cmd_BenchOptions {
  std::string dir = ".";
  int frames = 300;
  bool json = false;
};

// The show from start-up to shutdown, on the real clock, in an SDL window with the music through
// libmpg123 and SDL audio. Without a display it prints one line and returns 1 before the archive
// is read.
int cmd_Play(const cmd_PlayOptions& options);
// The show on a virtual clock that advances 1000 / fps ms after every frame shown; with an output,
// every frame goes to a video file with the music from the moment it starts in the show.
int cmd_Render(const cmd_RenderOptions& options);
// One section built as start-up builds it, shown for round(seconds * fps) + 1 frames of a virtual
// clock starting at 0; the last frame is written as a picture.
int cmd_Shot(const cmd_ShotOptions& options);
// One label of a section built once and asked for its value at each time.
int cmd_Probe(const cmd_ProbeOptions& options);
// Every section built, then `frames` frames of each rendered on the virtual clock at 60 frames a
// second without a window; prints per-section times and the start-up time.
int cmd_Bench(const cmd_BenchOptions& options);
