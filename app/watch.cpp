/*
 * Gathers inotify events for one folder into a pending set of changed show files, and hands that
 * set out only once the files have been quiet. A failed init or watch leaves fd_ at -1 and keeps
 * the strerror text, and Take then reports nothing. Each Take drains all queued events before it
 * decides.
 */
#include "app/watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/script.h"
#include "platform/archive.h"
#include "platform/show_file.h"

FileWatch::FileWatch(const std::string& dir) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  if (inotify_add_watch(fd_, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
    error_ = std::strerror(errno);
    close(fd_);
    fd_ = -1;
  }
}

FileWatch::~FileWatch() {
  if (fd_ >= 0) close(fd_);
}

void FileWatch::Drain() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) return;  // EAGAIN: nothing more now
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      std::string_view name = event->len ? event->name : "";
      bool script = name == plg_ScriptFile, archive = name == dat_ArchiveFile, show = name == shw_ShowFile;
      if (script || archive || show) {
        pending_.script |= script;
        pending_.archive |= archive;
        pending_.show |= show;
        last_ = std::chrono::steady_clock::now();
      }
      at += ssize_t(sizeof(inotify_event) + event->len);
    }
  }
}

wat_Changes FileWatch::Take(std::chrono::milliseconds quiet) {
  if (fd_ < 0) return {};
  Drain();
  // Every matching event moves last_ forward, so a save made in several steps is reported once,
  // `quiet` after its final step.
  if (!pending_.any() || std::chrono::steady_clock::now() - last_ < quiet) return {};
  wat_Changes changes = pending_;
  pending_ = {};
  return changes;
}
