// Running one section of a small show through the tarnu binary as a script author tries things:
// `tarnu shot --raw` for the intensities of the frame shown.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support.h"

// A show folder whose tarnu.plg holds the section "t.plg" with body, and whose archive holds
// "p.pal" and the extra entries.
inline void WriteSection(const TempDir& show, const std::string& body,
                         const std::vector<std::pair<std::string, std::string>>& extra = {}) {
  WriteShow(show, "t.plg\n" + body + "}\n", extra);
}

// The frame's intensities from "tarnu shot t.plg --raw" at scene time seconds (50 frames a
// second on the way there), rows top first; empty, with the program's output in failure, when the
// shot fails.
struct Shot {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::string failure;
  uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline Shot ShootSection(const TempDir& show, double seconds = 0) {
  Shot shot;
  RunResult result = RunTarnu("shot t.plg shot.png --raw shot.pgm --time " + std::to_string(seconds), show.path());
  if (result.status != 0) {
    shot.failure = result.output.empty() ? "status " + std::to_string(result.status) : result.output;
    return shot;
  }
  std::ifstream pgm(show.File("shot.pgm"), std::ios::binary);
  std::string magic;
  int maximum = 0;
  pgm >> magic >> shot.width >> shot.height >> maximum;
  pgm.get();
  shot.pixels.assign(std::istreambuf_iterator<char>(pgm), std::istreambuf_iterator<char>());
  if (magic != "P5" || shot.pixels.size() != size_t(shot.width) * size_t(shot.height)) shot.failure = "bad PGM";
  return shot;
}
