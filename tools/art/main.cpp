// tarnu-art: draws the show's pictures and palettes into a folder.
//   tarnu-art OUT_DIR [SECTION...]
// With section names ("vlak.plg") only those scenes' files are made.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/art/scenes.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarnu-art OUT_DIR [SECTION...]\n");
    return 2;
  }
  auto started = std::chrono::steady_clock::now();
  std::string dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  std::vector<std::string> only(argv + 2, argv + argc);
  Folder folder(dir);
  for (const SceneMaker& scene : scenes_All()) {
    if (!only.empty() && std::find(only.begin(), only.end(), scene.section) == only.end()) continue;
    scene.make(folder);
  }
  if (!folder.ok()) return 1;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("tarnu-art: %zu files in %s (%.1f s)\n", folder.written().size(), dir.c_str(), seconds);
  return 0;
}
