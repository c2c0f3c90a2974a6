// tarnu bench: every section built (the start-up timed), then N frames of each rendered on the
// virtual clock at 60 frames a second without a window; prints per section its resolution, the
// median and worst milliseconds per frame and the frames per second, as a table or as JSON.
#pragma once

#include <string>

struct cmd_BenchOptions {
  std::string dir = ".";
  int frames = 300;
  bool json = false;
};

int cmd_Bench(const cmd_BenchOptions& options);
