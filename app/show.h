// The show runner, the program's conductor. ent_Show prints the banner, opens the archive
// "tarnu.dat", loads the music "tarnu.mp3", compiles the eleven sections of "tarnu.plg" into graphs
// (each root gets one prepare request), opens the 640 x 480 display and shows scene '1'; then runs
// the frame loop (one show request, one key read, the music's position, the timeline) until the
// music's last position or Escape; then releases the music and closes the display. Files are read
// from the current directory. Script, data and music errors leave as a FatalError.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/timeline.h"

class PlugIn;
struct Definition;

struct ent_Section {
  std::string_view name;
  char key;  // scene key: indexes the scene table
};

inline constexpr std::array<ent_Section, 11> ent_Sections = {{
    {"kolmar.plg", '1'}, {"intro.plg", '2'},   {"vlak.plg", '3'},   {"horal.plg", '4'},
    {"panaca.plg", '5'}, {"vlek.plg", '6'},    {"baletky.plg", '7'}, {"sachta.plg", '8'},
    {"vytah.plg", '9'},  {"kino.plg", '0'},    {"outtro.plg", 'T'},
}};

inline constexpr int32_t ent_ShowRequest = 256;  // a Screen root shows on any non-zero first argument

// Each compiled section and its root, indexed by scene key; kept for the whole show.
struct ent_SceneTable {
  std::array<std::unique_ptr<Definition>, 256> lists;
  std::array<PlugIn*, 256> roots{};
  ent_SceneTable();
  ~ent_SceneTable();
};

struct ent_Hooks {
  // Called after every show request on a root, the start-up frame included (the virtual clock of
  // offline rendering steps here).
  std::function<void()> frameShown;
  // Timeline events with the number of show requests made so far and the music position.
  std::function<void(int64_t frame, int32_t position, const tml_Event& event)> event;
};

// "░▒▓ OOP-Kolmar32b (Linux/v1.01 <compiler>)" between two empty lines.
void ent_PrintBanner();

// One compiled section and its root.
struct ent_Scene {
  std::unique_ptr<Definition> list;
  PlugIn* root = nullptr;
};

// Compiles a section, points its records at their section, builds the root "output" and makes
// one prepare request on it. A section without definitions is a build error.
ent_Scene ent_BuildSection(std::string_view name);

// Builds every section of the show, printing " -> plg_Compile(NAME);" before each.
void ent_BuildScenes(ent_SceneTable& scenes);

// Start-up up to the opening of the display: the banner, the archive, the music and every section
// built, with their progress lines.
void ent_StartUp(ent_SceneTable& scenes);

// The whole show, start-up to shutdown; returns the process status 0.
int ent_Show(const ent_Hooks& hooks);

// The frame loop alone, from the frame after start-up: returns when the show ends.
void ent_FrameLoop(const ent_SceneTable& scenes, Timeline& timeline, int64_t& frames, const ent_Hooks& hooks);
