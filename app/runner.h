// The show runner: what play, render, shot, probe, check and bench share. Start-up prints the
// banner, opens the archive "tarnu.dat", loads the music "tarnu.mp3" and builds the eleven sections
// of "tarnu.plg" into graphs (each root gets one prepare request). The show's frame step is one
// show request on the current scene's root, the key read and the running order's step on the
// music's position; a section alone runs on the virtual clock, frame k at scene time k / fps.
// Files are read from the current directory; script, data and music errors leave as a FatalError.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/script.h"
#include "core/timeline.h"

class PlugIn;

struct run_Section {
  std::string_view name;
  char key;  // scene key: indexes the scene table
};

// The show's sections in the order start-up builds them, which is also the running order.
inline constexpr std::array<run_Section, 11> run_Sections = {{
    {"kolmar.plg", '1'}, {"intro.plg", '2'},   {"vlak.plg", '3'},   {"horal.plg", '4'},
    {"panaca.plg", '5'}, {"vlek.plg", '6'},    {"baletky.plg", '7'}, {"sachta.plg", '8'},
    {"vytah.plg", '9'},  {"kino.plg", '0'},    {"outtro.plg", 'T'},
}};

// The section of a scene key, or none.
const run_Section* run_SectionOf(char key);
// The section after (step 1) or before (step -1) the scene in the running order, or none.
const run_Section* run_Neighbour(char key, int step);
// The scene key of a key or section name ("5", "panaca", "panaca.plg"), or 0.
char run_SceneKey(std::string_view text);

inline constexpr int32_t run_ShowRequest = 256;  // a Screen root shows on any non-zero first argument

// One compiled section and its root.
struct run_Scene {
  std::unique_ptr<Definition> list;
  PlugIn* root = nullptr;
};

// Compiles a section, points its records at their section, builds the root "output" and makes
// one prepare request on it. A section without definitions is a build error.
run_Scene run_BuildSection(std::string_view name);

// Each compiled section and its root, indexed by scene key; kept for the whole show.
class run_SceneTable {
 public:
  run_SceneTable();
  ~run_SceneTable();
  run_SceneTable(run_SceneTable&&) noexcept;
  run_SceneTable& operator=(run_SceneTable&&) noexcept;

  PlugIn* root(char key) const { return roots_[Index(key)]; }
  // Stores a built scene under its key, destroying the graph it replaces.
  void Put(char key, run_Scene scene);
  // Builds every section of the show into this table, printing " -> plg_Compile(NAME);" before
  // each when announce is set.
  void BuildAll(bool announce);

 private:
  static size_t Index(char key) { return static_cast<unsigned char>(key); }

  std::array<std::unique_ptr<Definition>, 256> lists_;
  std::array<PlugIn*, 256> roots_{};
};

// "░▒▓ OOP-Kolmar32b (Linux/v1.01 <compiler>)" between two empty lines.
void run_PrintBanner();

// Start-up up to the opening of the display: the banner, the archive, the music and every section
// built, with their progress lines.
void run_StartUp(run_SceneTable& scenes);

struct run_Hooks {
  // Called after every show request on a root, the start-up frame included (the virtual clock of
  // offline rendering steps here).
  std::function<void()> frameShown;
  // Timeline events with the number of show requests made so far and the music position.
  std::function<void(int64_t frame, int32_t position, const tml_Event& event)> event;
};

// The show's frame loop over a scene table: the running order, the frames shown and the hooks.
class run_Show {
 public:
  explicit run_Show(const run_SceneTable& scenes, run_Hooks hooks = {}) : scenes_(scenes), hooks_(std::move(hooks)) {}

  // The show's own start: the first frame of scene '1', then its clock started again, so that the
  // time that frame took does not count.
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
  const run_SceneTable& scenes_;
  run_Hooks hooks_;
  Timeline timeline_;
  int64_t frames_ = 0;
};

// The whole show, start-up to shutdown; returns the process status 0.
int run_PlayShow(const run_Hooks& hooks);

// Shows frame k of a section that runs alone from scene time 0: the virtual clock at k / fps
// seconds, then one show request on its root.
void run_SectionFrame(PlugIn* root, int64_t k, double fps);
