#include "app/command.h"

#include <unistd.h>

#include <filesystem>

#include "platform/clock.h"

std::string cmd_FromHere(const std::string& path) {
  return path.empty() ? path : std::filesystem::absolute(path).string();
}

void cmd_EnterDirectory(const std::string& dir) {
  if (chdir(dir.c_str()) != 0) throw cmd_Failure("can't enter the directory '" + dir + "'");
}

void cmd_StartVirtualClock() {
  tim_UseVirtualClock();
  tim_StartScene(0);
}
