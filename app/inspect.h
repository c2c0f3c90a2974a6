// tarnu shot and tarnu probe: one section built as start-up builds it, on the virtual clock, without
// the rest of the show. shot saves the frame the section shows at a scene time; probe prints the
// value of one label at scene times.
#pragma once

#include <string>
#include <vector>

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

// The section shown for round(seconds * fps) + 1 frames of a virtual clock starting at 0; the last
// frame is written as a picture.
int cmd_Shot(const cmd_ShotOptions& options);
// The label built once and asked for its value at each time: "<time> <value>" lines.
int cmd_Probe(const cmd_ProbeOptions& options);
