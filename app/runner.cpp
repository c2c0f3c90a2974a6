#include "app/runner.h"

#include <unistd.h>

#include <cstdio>
#include <optional>

#include "core/factory.h"
#include "core/plugin.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/music.h"

#if defined(__clang__)
#define TARNU_COMPILER "clang " __clang_version__
#elif defined(__GNUC__)
#define TARNU_COMPILER "gcc " __VERSION__
#else
#define TARNU_COMPILER "unknown compiler"
#endif

// ---- The show -------------------------------------------------------------------------------

namespace {

// A show file's problems, as the located lines `tarnu check` prints; the first error ends the
// program with its line.
[[noreturn]] void ShowFileError(const std::vector<shw_Problem>& problems) {
  for (const shw_Problem& problem : problems)
    if (problem.error) throw FatalError(shw_Format(shw_ShowFile, problem) + "\n", 1, problem.message);
  throw FatalError(std::string(shw_ShowFile) + ": error: can't read the show file\n", 1);
}

}  // namespace

run_Show run_LoadShow() {
  run_Show show;
  if (access(shw_ShowFile, F_OK) != 0) {
    show.music = mzx_MusicFile;
    show.order = tml_BuiltIn();
    return show;
  }
  shw_Show file;
  std::vector<shw_Problem> problems;
  if (!shw_Load(shw_ShowFile, file, problems)) ShowFileError(problems);
  show.title = file.title;
  show.music = file.music;
  show.order = tml_Compile(file, -1);
  show.fromFile = true;
  show.endFromMusic = !file.end;
  return show;
}

void run_LoadMusic(run_Show& show) {
  if (!show.music.empty()) mzx_LoadMP3(show.music.c_str());
  run_ResolveEnd(show);
}

void run_ResolveEnd(run_Show& show) {
  if (!show.endFromMusic) return;
  std::optional<int32_t> length = show.music.empty() ? std::nullopt : mzx_Length(show.music.c_str());
  if (!length)
    throw FatalError(std::string(shw_ShowFile) + ": error: the show has no end: give it one ('end at TIME')" +
                         (show.music.empty() ? ", since it has no music\n" : ", since its music has no length\n"),
                     1);
  show.order.end = *length;
  show.endFromMusic = false;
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

void run_SceneTable::Put(int scene, run_Scene built) {
  if (size_t(scene) >= roots_.size()) {
    lists_.resize(size_t(scene) + 1);
    roots_.resize(size_t(scene) + 1);
  }
  lists_[size_t(scene)] = std::move(built.list);
  roots_[size_t(scene)] = built.root;
}

void run_SceneTable::BuildAll(const tml_Order& order, bool announce) {
  for (size_t i = 0; i < order.scenes.size(); i++) {
    const std::string& section = order.scenes[i].section;
    if (announce) {
      std::printf(" -> plg_Compile(%s);\n", section.c_str());
      std::fflush(stdout);
    }
    Put(int(i), run_BuildSection(section));
  }
}

// ---- Start-up ------------------------------------------------------------------------------------

void run_PrintBanner() {
  std::printf("\n\u2591\u2592\u2593 OOP-Kolmar32b (Linux/v1.01 %s)\n\n", TARNU_COMPILER);
  std::fflush(stdout);
}

void run_StartUp(run_Show& show, run_SceneTable& scenes) {
  run_PrintBanner();
  dat_InitFileSystem(dat_ArchiveFile);
  run_LoadMusic(show);
  tim_Speed = 1;  // the sections are built with the scene clock at its normal speed
  scenes.BuildAll(show.order, true);
}

// ---- The show's frame loop -------------------------------------------------------------------

void run_FrameLoop::Start() {
  tim_StartScene(tim_Now());
  ShowFrame();
  tim_StartScene(tim_Now());
}

void run_FrameLoop::ShowFrame() {
  scenes_.root(timeline_.current)->RequestStream(run_ShowRequest, run_ShowRequest);
  frames_++;
  if (hooks_.frameShown) hooks_.frameShown();
}

bool run_FrameLoop::Step() {
  auto hasScene = [this](int scene) { return scenes_.root(scene) != nullptr; };
  auto observe = [this](const Timeline& state, const tml_Event& event) {
    if (event.kind == tml_Event::Play) mzx_Play();
    if (hooks_.event) hooks_.event(frames_, state.position, event);
  };
  return tml_Step(order_, timeline_, tim_Now(), mzx_GetPosition(), hasScene, observe);
}

void run_FrameLoop::Seek(const tml_State& state) {
  timeline_ = state.timeline;
  tim_SetRealNow(state.now);
  tim_Base = state.base;
  tim_Speed = state.speed;
  mzx_Seek(state.timeline.playing ? state.position : 0, state.timeline.playing);
}

void run_FrameLoop::Loop() {
  for (;;) {
    ShowFrame();
    if (scr_ReadKey() == scr_Escape) return;
    if (!Step()) return;
  }
}

int run_PlayShow(const run_Hooks& hooks, run_Show& show) {
  run_SceneTable scenes;
  run_StartUp(show, scenes);
  scr_Open(scr_ShowWidth, scr_ShowHeight);
  run_FrameLoop loop(show.order, scenes, hooks);
  loop.Start();
  loop.Loop();
  mzx_Free();
  scr_Close();
  return 0;
}

// ---- A section alone -------------------------------------------------------------------------

void run_SectionFrame(PlugIn* root, int64_t k, double fps) {
  tim_SetVirtual(double(k) * 1000.0 / fps);
  root->RequestStream(run_ShowRequest, run_ShowRequest);
}
