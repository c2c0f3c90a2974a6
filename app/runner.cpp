/*
 * Finds sections by key or name, compiles each into a plug-in graph kept in a table indexed by key
 * byte, and drives the show. run_PlayShow builds every section, opens the display, lets
 * run_Show::Start show one frame, then run_Show::Loop repeats a show request, a key read and a
 * timeline step. The music is loaded at start-up but only starts when the timeline reports a Play
 * event. A seek moves the timeline, the clock, its speed and the music together. A section run
 * alone skips the timeline and sets the virtual clock before each frame.
 */
#include "app/runner.h"

#include <cstdio>

#include "core/factory.h"
#include "core/plugin.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/music.h"

#if defined(__clang__)
// Each branch yields a string literal, so the banner's format string takes it by literal
// concatenation.
#define TARNU_COMPILER "clang " __clang_version__
#elif defined(__GNUC__)
#define TARNU_COMPILER "gcc " __VERSION__
#else
#define TARNU_COMPILER "unknown compiler"
#endif

// ---- The show's sections ---------------------------------------------------------------------

const run_Section* run_SectionOf(char key) {
  for (const run_Section& section : run_Sections)
    if (section.key == key) return &section;
  return nullptr;
}

const run_Section* run_Neighbour(char key, int step) {
  for (size_t i = 0; i < run_Sections.size(); i++) {
    if (run_Sections[i].key != key) continue;
    // Signed arithmetic keeps the ends from wrapping: key '1' with step -1 gives -1, and 'T' with
    // step 1 gives 11, both none.
    int64_t next = int64_t(i) + step;
    return next >= 0 && next < int64_t(run_Sections.size()) ? &run_Sections[size_t(next)] : nullptr;
  }
  return nullptr;
}

char run_SceneKey(std::string_view text) {
  for (const run_Section& section : run_Sections) {
    std::string_view name = section.name;
    // A name without a dot has find return npos, so its stem is the whole name; "panaca.plg" gives
    // "panaca".
    std::string_view stem = name.substr(0, name.find('.'));
    if (text == std::string_view(&section.key, 1) || text == name || text == stem) return section.key;
  }
  // No section has key 0, so 0 means no match.
  return 0;
}

// ---- Building ----------------------------------------------------------------------------------

run_Scene run_BuildSection(std::string_view name) {
  run_Scene scene;
  scene.list = plg_Compile(name, nullptr);
  if (!scene.list) plg_BuildError("plg_Compile(): section '%.*s' is missing or empty", int(name.size()), name.data());
  plg_SetSection(scene.list.get());
  scene.root = plg_Get(scene.list.get(), "output");
  scene.root->RequestStream(0, 0);
  return scene;
}

run_SceneTable::run_SceneTable() = default;
run_SceneTable::~run_SceneTable() = default;
run_SceneTable::run_SceneTable(run_SceneTable&&) noexcept = default;
run_SceneTable& run_SceneTable::operator=(run_SceneTable&&) noexcept = default;

void run_SceneTable::Put(char key, run_Scene scene) {
  // The key is indexed as an unsigned byte, so every char has a slot among the 256.
  lists_[Index(key)] = std::move(scene.list);
  roots_[Index(key)] = scene.root;
}

void run_SceneTable::BuildAll(bool announce) {
  for (const run_Section& section : run_Sections) {
    if (announce) {
      std::printf(" -> plg_Compile(%.*s);\n", int(section.name.size()), section.name.data());
      std::fflush(stdout);
    }
    Put(section.key, run_BuildSection(section.name));
  }
}

// ---- Start-up ------------------------------------------------------------------------------------

void run_PrintBanner() {
  std::printf("\n\u2591\u2592\u2593 OOP-Kolmar32b (Linux/v1.01 %s)\n\n", TARNU_COMPILER);
  std::fflush(stdout);
}

void run_StartUp(run_SceneTable& scenes) {
  run_PrintBanner();
  dat_InitFileSystem(dat_ArchiveFile);
  mzx_LoadMP3(mzx_MusicFile);
  tim_Speed = 1;  // the sections are built with the scene clock at its normal speed
  scenes.BuildAll(true);
}

// ---- The show's frame loop -------------------------------------------------------------------

void run_Show::Start() {
  tim_StartScene(tim_Now());
  ShowFrame();
  tim_StartScene(tim_Now());
}

void run_Show::ShowFrame() {
  scenes_.root(timeline_.current)->RequestStream(run_ShowRequest, run_ShowRequest);
  // The count rises before the hook runs, so an event hook in the next Step gets a count that
  // includes this frame.
  frames_++;
  if (hooks_.frameShown) hooks_.frameShown();
}

bool run_Show::Step() {
  // The timeline is told which keys have a compiled root, so it can pass over keys that have none.
  auto hasScene = [this](char key) { return scenes_.root(key) != nullptr; };
  auto observe = [this](const Timeline& state, const tml_Event& event) {
    if (event.kind == tml_Event::Play) mzx_Play();
    if (hooks_.event) hooks_.event(frames_, state.position, event);
  };
  // The clock and the music are each read once per step, so every event of this step sees the same
  // time and position.
  return tml_Step(timeline_, tim_Now(), mzx_GetPosition(), hasScene, observe);
}

void run_Show::Seek(const tml_State& state) {
  timeline_ = state.timeline;
  tim_SetRealNow(state.now);
  tim_Base = state.base;
  tim_Speed = state.speed;
  // A state that was not yet playing puts the music back at 0, stopped.
  mzx_Seek(state.playing ? state.position : 0, state.playing);
}

void run_Show::Loop() {
  for (;;) {
    ShowFrame();
    // Escape is checked before the step, so the frame just shown is the last one.
    if (scr_ReadKey() == scr_Escape) return;
    if (!Step()) return;
  }
}

int run_PlayShow(const run_Hooks& hooks) {
  run_SceneTable scenes;
  run_StartUp(scenes);
  scr_Open(scr_ShowWidth, scr_ShowHeight);
  run_Show show(scenes, hooks);
  show.Start();
  show.Loop();
  // The music is freed before the display closes; the status is 0 whichever way the loop ended.
  mzx_Free();
  scr_Close();
  return 0;
}

// ---- A section alone -------------------------------------------------------------------------

void run_SectionFrame(PlugIn* root, int64_t k, double fps) {
  // Frame k is set from k alone: k 90 at 60 fps puts the clock at 1500 ms, so no frame's error
  // carries over to the next.
  tim_SetVirtual(double(k) * 1000.0 / fps);
  root->RequestStream(run_ShowRequest, run_ShowRequest);
}
