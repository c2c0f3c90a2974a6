// The interactive player behind `tarnu play`: the show's start-up and frame loop in a window, plus
// what a person writing scenes needs while it plays. It can start anywhere (a show time, a scene),
// play one scene again and again, and, when watching, rebuild the graphs when "tarnu.plg" or
// "tarnu.dat" changes while the scene clock and the music run on: a build or request error then
// does not end the show (the last good graph keeps playing; the error line goes to standard error
// and over the picture). Watching also turns on the function keys: pause, seeking, reload, the
// overlay and screenshots. Without these options it plays exactly as the show's frame loop does,
// and errors end the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/runner.h"
#include "app/watch.h"
#include "core/timeline.h"
#include "platform/fatal.h"

class SdlWindow;

struct ply_Options {
  bool watch = false;            // live reload and the function keys
  bool overlay = false;          // the statistics overlay from the start
  std::optional<double> from;    // start this many seconds into the show
  std::string scene;             // start where this scene starts (a key or a section's name)
  std::string loop;              // play this scene again and again
  bool repeat = false;           // start again from the top when the show ends
  std::string syncLog;           // write "<clock ms> <music position>" after every frame
};

// The function keys while watching.
inline constexpr const char* ply_KeysHelp =
    "F1 overlay, F2 screenshot, F3 pause/resume, F5 reload, F6/F7 back/forward 5 s, F8/F9 previous/next scene";

// What is wrong with the options for this show ("" when nothing is): a scene it does not have.
std::string ply_Usage(const ply_Options& options, const tml_Order& order);

// Seconds of show time (from the first frame of the first scene) at which the show ends, on the
// clock the player seeks on.
double ply_ShowSeconds(const tml_Order& order);
// The state at which a scene starts (time 0 for the first), or the show's end.
tml_State ply_SceneStart(const tml_Order& order, int scene);
// The state at a show time, clamped to the show.
tml_State ply_StateAt(const tml_Order& order, double seconds);

// The show as the player runs it: the show, the scene table, the running order and the clock, and
// what happens on a reload or a seek. Without a window, so that tests can drive it.
class ply_Session {
 public:
  // keepGoing: a build or request error is reported (error()) and the show goes on instead of
  // ending with it.
  ply_Session(bool keepGoing, run_Show show)
      : keepGoing_(keepGoing), show_(std::move(show)), loop_(show_.order, scenes_) {}

  // Start-up as the show makes it, then the display opened.
  void StartUp();
  // The show's own start: the first frame of the first scene, then its clock.
  void StartAtTheTop();
  // Puts the running order, the clock and the music where a seek found them; the scene there gets
  // a freshly built graph, as it has when the show reaches it.
  void Apply(const tml_State& state);
  // One frame of the current scene (a broken one shows its last picture again); then the running
  // order's step. False when the show has ended.
  bool Frame();
  // Builds every scene again from the files (the archive read again first when it changed) and
  // shows a frame of the scene on screen from the new graph: all or nothing. A changed show file
  // brings its new order in at the same show time.
  void Reload(const wat_Changes& changes);

  const run_Show& show() const { return show_; }
  const tml_Order& order() const { return show_.order; }
  const Timeline& timeline() const { return loop_.timeline(); }
  PlugIn* root(int scene) const { return scenes_.root(scene); }
  const std::string& error() const { return error_; }
  double frameMs() const { return frameMs_; }
  int64_t frames() const { return loop_.frames(); }

 private:
  void Report(const FatalError& error);
  void ShowFrame();
  bool Broken(int scene) const { return size_t(scene) < broken_.size() && broken_[size_t(scene)]; }
  void ReloadShow(double showMs);

  bool keepGoing_;
  run_Show show_;
  run_SceneTable scenes_;
  run_FrameLoop loop_;
  std::vector<bool> broken_;  // scenes whose graph failed on a request: they show no more
  std::string error_;
  double frameMs_ = 0;
};

// Runs the show in the window from start-up to its end or Escape; returns the process status.
int ply_Run(SdlWindow& window, const ply_Options& options, run_Show show);
