/*
 * Small helpers shared by the commands: making command-line paths absolute before entering the
 * show's directory, entering it, reading whole files, and starting the virtual clock.
 */
#include "app/command.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/clock.h"

std::string cmd_FromHere(const std::string& path) {
  return path.empty() ? path : std::filesystem::absolute(path).string();
}

void cmd_EnterDirectory(const std::string& dir) {
  if (chdir(dir.c_str()) != 0) throw cmd_Failure("can't enter the directory '" + dir + "'");
}

bool cmd_ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reading to the end sets eof and fail but not bad, so only bad marks a failed read.
  return !in.bad();
}

void cmd_StartVirtualClock() {
  tim_UseVirtualClock();
  tim_StartScene(0);
}
