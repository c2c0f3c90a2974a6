// The show runner: what play, render, shot, probe, check and bench share. A show is its running
// order, its title and its music: from the show file "tarnu.show" when the folder has one,
// otherwise the built-in show (eleven sections, "tarnu.mp3"). Start-up prints the banner, opens
// the archive "tarnu.dat", loads the music and builds every scene's section of "tarnu.plg" into a
// graph (each root gets one prepare request). The show's frame step is one show request on the
// current scene's root, the key read and the running order's step on the music's position; a
// section alone runs on the virtual clock, frame k at scene time k / fps. Files are read from the
// current directory; show-file, script, data and music errors leave as a FatalError.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/script.h"
#include "core/timeline.h"

class PlugIn;

struct run_Show {
  std::string title = "tarnu";  // the window's title
  std::string music;            // the music file; empty: none, the show runs silent on the clock
  tml_Order order;
  bool fromFile = false;        // read from "tarnu.show"
  bool endFromMusic = false;    // the order ends where the music ends (run_LoadMusic sets it)
};

// The show of the current directory: "tarnu.show" read and compiled when it is there (an error in
// it is the FatalError "tarnu.show:LINE: error: ...", status 1), the built-in show otherwise.
run_Show run_LoadShow();

// Loads the show's music (" -> mzx_LoadMP3(FILE);"; a silent show loads none), then run_ResolveEnd.
void run_LoadMusic(run_Show& show);
// When the show file gives no end, ends the order where the music ends; a show without music (or
// whose music can't be read) then has no end, an error.
void run_ResolveEnd(run_Show& show);

inline constexpr int32_t run_ShowRequest = 256;  // a Screen root shows on any non-zero first argument

// One compiled section and its root.
struct run_Scene {
  std::unique_ptr<Definition> list;
  PlugIn* root = nullptr;
};

// Compiles a section, points its records at their section, builds the root "output" and makes
// one prepare request on it. A section without definitions is a build error.
run_Scene run_BuildSection(std::string_view name);

// Each scene's compiled section and its root, by its place in the running order; kept for the
// whole show.
class run_SceneTable {
 public:
  run_SceneTable();
  ~run_SceneTable();
  run_SceneTable(run_SceneTable&&) noexcept;
  run_SceneTable& operator=(run_SceneTable&&) noexcept;

  PlugIn* root(int scene) const { return scene >= 0 && size_t(scene) < roots_.size() ? roots_[size_t(scene)] : nullptr; }
  // Stores a built scene in its place, destroying the graph it replaces.
  void Put(int scene, run_Scene built);
  // Builds every scene of the order into this table, printing " -> plg_Compile(NAME);" before
  // each when announce is set.
  void BuildAll(const tml_Order& order, bool announce);

 private:
  std::vector<std::unique_ptr<Definition>> lists_;
  std::vector<PlugIn*> roots_;
};

// "░▒▓ OOP-Kolmar32b (Linux/v1.01 <compiler>)" between two empty lines.
void run_PrintBanner();

// Start-up up to the opening of the display: the banner, the archive, the music and every scene
// built, with their progress lines.
void run_StartUp(run_Show& show, run_SceneTable& scenes);

struct run_Hooks {
  // Called after every show request on a root, the start-up frame included (the virtual clock of
  // offline rendering steps here).
  std::function<void()> frameShown;
  // Timeline events with the number of show requests made so far and the music position.
  std::function<void(int64_t frame, int32_t position, const tml_Event& event)> event;
};

// The show's frame loop over a scene table: the running order, the frames shown and the hooks.
class run_FrameLoop {
 public:
  run_FrameLoop(const tml_Order& order, const run_SceneTable& scenes, run_Hooks hooks = {})
      : order_(order), scenes_(scenes), hooks_(std::move(hooks)) {}

  // The show's own start: the first frame of the first scene, then its clock started again, so
  // that the time that frame took does not count.
  void Start();
  // One show request on the current scene's root.
  void ShowFrame();
  // The running order's step after a frame, at the clock's reading and the music's position (the
  // play event starts the music); false when the show has ended.
  bool Step();
  // Puts the running order, the scene clock and the music where a seek found them (the real clock
  // then reads the state's time).
  void Seek(const tml_State& state);
  // The frame loop from the frame after the start: returns at Escape or the show's end.
  void Loop();

  Timeline& timeline() { return timeline_; }
  const Timeline& timeline() const { return timeline_; }
  // Show requests made so far.
  int64_t frames() const { return frames_; }
  // Counts a frame that was not requested (a player showing a broken scene's last picture).
  void CountFrame() { frames_++; }

 private:
  const tml_Order& order_;
  const run_SceneTable& scenes_;
  run_Hooks hooks_;
  Timeline timeline_;
  int64_t frames_ = 0;
};

// The whole show of the current directory, start-up to shutdown; returns the process status 0.
int run_PlayShow(const run_Hooks& hooks, run_Show& show);

// Shows frame k of a section that runs alone from scene time 0: the virtual clock at k / fps
// seconds, then one show request on its root.
void run_SectionFrame(PlugIn* root, int64_t k, double fps);
