// Watching the show's files for a live reload: inotify on the show's folder reports when
// "tarnu.plg", "tarnu.dat" or "tarnu.show" has been written, replaced or moved into place (editors save in all
// three ways). Nothing blocks and nothing polls in a loop: the player asks once a frame, and a
// change is reported once the files have been quiet for a moment, so that a save in several steps
// reloads once.
#pragma once

#include <chrono>
#include <string>

struct wat_Changes {
  bool script = false;
  bool archive = false;
  bool show = false;  // the show file "tarnu.show"
  bool any() const { return script || archive || show; }
};

class FileWatch {
 public:
  // Watches the folder `dir`; false from ok() when inotify can't (the reason in error()).
  explicit FileWatch(const std::string& dir);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  // The files changed since the last report, once nothing has happened to them for `quiet`.
  wat_Changes Take(std::chrono::milliseconds quiet = std::chrono::milliseconds(150));

 private:
  void Drain();

  int fd_ = -1;
  std::string error_;
  wat_Changes pending_;
  std::chrono::steady_clock::time_point last_;
};
