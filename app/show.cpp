/*
 * Runs the show from start to end. ent_StartUp prints the banner, opens the archive, loads the
 * music and compiles every section into a graph stored in ent_SceneTable under its key. ent_Show
 * then opens the display, shows one start-up frame and hands control to ent_FrameLoop. The loop
 * repeats a show request, a key read and a timeline step until either stops it. The table owns the
 * compiled definitions through unique_ptr, and the roots are plain pointers into them, so the
 * table must outlive every frame. The hooks let a caller count frames and watch timeline events.
 */
#include "app/show.h"

#include <cstdio>
#include <string>

#include "core/factory.h"
#include "core/plugin.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/display.h"
#include "platform/music.h"

#if defined(__clang__)
// Picks the name of the compiler that builds this file, for the banner.
#define TARNU_COMPILER "clang " __clang_version__
#elif defined(__GNUC__)
#define TARNU_COMPILER "gcc " __VERSION__
#else
#define TARNU_COMPILER "unknown compiler"
#endif

// Defined here rather than in the header, where Definition is only declared, because unique_ptr
// needs the complete type to destroy it.
ent_SceneTable::ent_SceneTable() = default;
ent_SceneTable::~ent_SceneTable() = default;

namespace {

// The key goes through unsigned char, so keys above 127 index 128 to 255 instead of a negative
// slot.
PlugIn* RootOf(const ent_SceneTable& scenes, char key) { return scenes.roots[static_cast<unsigned char>(key)]; }

void ShowFrame(PlugIn* root, int64_t& frames, const ent_Hooks& hooks) {
  root->RequestStream(ent_ShowRequest, ent_ShowRequest);
  frames++;
  if (hooks.frameShown) hooks.frameShown();
}

}  // namespace

void ent_PrintBanner() {
  std::printf("\n\u2591\u2592\u2593 OOP-Kolmar32b (Linux/v1.01 %s)\n\n", TARNU_COMPILER);
  std::fflush(stdout);
}

ent_Scene ent_BuildSection(std::string_view name) {
  ent_Scene scene;
  scene.list = plg_Compile(name, nullptr);
  // A null list is reported through plg_BuildError with the section's name.
  if (!scene.list) plg_BuildError("plg_Compile(): section '%.*s' is missing or empty", int(name.size()), name.data());
  plg_SetSection(scene.list.get());
  scene.root = plg_Get(scene.list.get(), "output");
  // The one prepare request, made with zero arguments before any show request.
  scene.root->RequestStream(0, 0);
  return scene;
}

void ent_BuildScenes(ent_SceneTable& scenes) {
  for (const ent_Section& section : ent_Sections) {
    std::printf(" -> plg_Compile(%.*s);\n", int(section.name.size()), section.name.data());
    std::fflush(stdout);
    auto key = static_cast<unsigned char>(section.key);
    ent_Scene scene = ent_BuildSection(section.name);
    scenes.lists[key] = std::move(scene.list);
    scenes.roots[key] = scene.root;
  }
}

void ent_FrameLoop(const ent_SceneTable& scenes, Timeline& timeline, int64_t& frames, const ent_Hooks& hooks) {
  auto hasScene = [&](char key) { return RootOf(scenes, key) != nullptr; };
  auto observe = [&](const Timeline& state, const tml_Event& event) {
    // The music starts on a Play event; hooks.event receives the number of show requests made so
    // far.
    if (event.kind == tml_Event::Play) mzx_Play();
    if (hooks.event) hooks.event(frames, state.position, event);
  };
  for (;;) {
    ShowFrame(RootOf(scenes, timeline.current), frames, hooks);
    if (scr_ReadKey() == scr_Escape) return;
    // The timeline is stepped with the wall clock and the music's position; a false result ends
    // the show.
    if (!tml_Step(timeline, tim_Now(), mzx_GetPosition(), hasScene, observe)) return;
  }
}

void ent_StartUp(ent_SceneTable& scenes) {
  ent_PrintBanner();
  dat_InitFileSystem(dat_ArchiveFile);
  mzx_LoadMP3(mzx_MusicFile);
  tim_Speed = 1;
  ent_BuildScenes(scenes);
}

int ent_Show(const ent_Hooks& hooks) {
  ent_SceneTable scenes;
  ent_StartUp(scenes);

  scr_Open(scr_ShowWidth, scr_ShowHeight);
  tim_Speed = 1;
  tim_Base = tim_Now();
  Timeline timeline;
  int64_t frames = 0;
  ShowFrame(RootOf(scenes, timeline.current), frames, hooks);
  // tim_Base is taken again once the start-up frame is drawn, so the loop starts from the moment
  // that frame finished.
  tim_Base = tim_Now();

  ent_FrameLoop(scenes, timeline, frames, hooks);
  // The music is released before the display closes.
  mzx_Free();
  scr_Close();
  return 0;
}
