// The interactive player behind `tarnu play`: the show's start-up and frame loop in a window, plus
// what a person writing scenes needs while it plays. It can start anywhere (a show time, a scene),
// play one scene again and again, and, when watching, rebuild the graphs when "tarnu.plg" or
// "tarnu.dat" changes while the scene clock and the music run on: a build or request error then
// does not end the show (the last good graph keeps playing; the error line goes to standard error
// and over the picture). Watching also turns on the function keys: pause, seeking, reload, the
// overlay and screenshots. Without these options it plays exactly as the show's frame loop does,
// and errors end the program.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/runner.h"
#include "app/watch.h"
#include "core/timeline.h"
#include "platform/fatal.h"

class SdlWindow;

struct ply_Options {
  bool watch = false;            // live reload and the function keys
  bool overlay = false;          // the statistics overlay from the start
  std::optional<double> from;    // start this many seconds into the show
  char scene = 0;                // start where this scene starts (a scene key)
  char loop = 0;                 // play this scene again and again
  bool repeat = false;           // start again from the top when the show ends
  std::string syncLog;           // write "<clock ms> <music position>" after every frame
};

// The function keys while watching.
inline constexpr const char* ply_KeysHelp =
    "F1 overlay, F2 screenshot, F3 pause/resume, F5 reload, F6/F7 back/forward 5 s, F8/F9 previous/next scene";

// Seconds of show time (from the first frame of scene '1') at which the show ends, on the clock
// the player seeks on.
double ply_ShowSeconds();

// The show as the player runs it: the scene table, the running order and the clock, and what
// happens on a reload or a seek. Without a window, so that tests can drive it.
class ply_Session {
 public:
  // keepGoing: a build or request error is reported (error()) and the show goes on instead of
  // ending with it.
  explicit ply_Session(bool keepGoing) : keepGoing_(keepGoing), show_(scenes_) {}

  // Start-up as the show makes it, then the display opened.
  void StartUp();
  // The show's own start: the first frame of scene '1', then its clock.
  void StartAtTheTop();
  // Puts the running order, the clock and the music where a seek found them; the scene there gets
  // a freshly built graph, as it has when the show reaches it.
  void Apply(const tml_State& state);
  // One frame of the current scene (a broken one shows its last picture again); then the running
  // order's step. False when the show has ended.
  bool Frame();
  // Builds every section again from the files (the archive read again first when it changed) and
  // shows a frame of the scene on screen from the new graph: all or nothing.
  void Reload(const wat_Changes& changes);

  const Timeline& timeline() const { return show_.timeline(); }
  PlugIn* root(char key) const { return scenes_.root(key); }
  const std::string& error() const { return error_; }
  double frameMs() const { return frameMs_; }
  int64_t frames() const { return show_.frames(); }

 private:
  void Report(const FatalError& error);
  void ShowFrame();

  bool keepGoing_;
  run_SceneTable scenes_;
  run_Show show_;
  std::array<bool, 256> broken_{};  // scenes whose graph failed on a request: they show no more
  std::string error_;
  double frameMs_ = 0;
};

// The state at which a scene starts (time 0 for '1'), or the show's end.
tml_State ply_SceneStart(char key);
// The state at a show time, clamped to the show.
tml_State ply_StateAt(double seconds);

// Runs the show in the window from start-up to its end or Escape; returns the process status.
int ply_Run(SdlWindow& window, const ply_Options& options);
