// Sections: the session (frames, reloads, seeks); seek targets; the window's loop (keys, overlay,
// screenshots).
#include "app/player.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>

#include "core/plugin.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/music.h"
#include "platform/recorder.h"
#include "platform/window.h"

namespace {

constexpr double kSeekStepMs = 1;     // the running order is found by steps of this clock time
constexpr double kSeekJumpMs = 5000;  // F6 and F7
constexpr float kSceneRestartSeconds = 2;  // F8 within this much of a scene's start goes to the one before

// The line the engine would print, without its leading empty lines and its line feed.
std::string Line(const FatalError& error) {
  std::string line = error.what();
  while (!line.empty() && line.front() == '\n') line.erase(0, 1);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

}  // namespace

// ---- The session -----------------------------------------------------------------------------

void ply_Session::StartUp() {
  run_StartUp(show_, scenes_);
  broken_.assign(show_.order.scenes.size(), false);
  scr_Open(scr_ShowWidth, scr_ShowHeight);
}

void ply_Session::StartAtTheTop() {
  tim_StartScene(tim_Now());
  ShowFrame();
  tim_StartScene(tim_Now());
}

void ply_Session::Report(const FatalError& error) {
  if (!keepGoing_) throw error;
  error_ = Line(error);
  std::fprintf(stderr, "%s\n", error_.c_str());
}

void ply_Session::ShowFrame() {
  int scene = loop_.timeline().current;
  auto start = std::chrono::steady_clock::now();
  if (Broken(scene)) {
    loop_.CountFrame();
  } else {
    try {
      loop_.ShowFrame();
    } catch (const FatalError& error) {
      loop_.CountFrame();
      Report(error);
      broken_[size_t(scene)] = true;
    }
  }
  frameMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool ply_Session::Frame() {
  ShowFrame();
  return loop_.Step();
}

void ply_Session::Reload(const wat_Changes& changes) {
  double showMs = tim_Now();
  try {
    run_Show show = changes.show ? run_LoadShow() : show_;
    if (changes.archive) dat_InitFileSystem(dat_ArchiveFile, true);
    if (changes.show && show.music != show_.music) {
      mzx_Free();
      if (!show.music.empty()) mzx_LoadMP3(show.music.c_str());
    }
    if (changes.show) run_ResolveEnd(show);
    tml_State state = changes.show ? ply_StateAt(show.order, showMs * 0.001) : tml_State();
    int current = changes.show ? state.timeline.current : loop_.timeline().current;
    run_SceneTable fresh;
    fresh.BuildAll(show.order, false);
    fresh.root(current)->RequestStream(run_ShowRequest, run_ShowRequest);
    std::swap(scenes_, fresh);
    broken_.assign(show.order.scenes.size(), false);
    if (changes.show) {
      show_ = std::move(show);
      loop_.Seek(state);
    }
    error_.clear();
    std::fprintf(stderr, "tarnu: reloaded\n");
  } catch (const FatalError& error) {
    Report(error);
  }
}

void ply_Session::Apply(const tml_State& state) {
  int scene = state.timeline.current;
  try {
    scenes_.Put(scene, run_BuildSection(show_.order.scenes[size_t(scene)].section));
    broken_[size_t(scene)] = false;
  } catch (const FatalError& error) {
    Report(error);  // the scene keeps the graph it had
  }
  loop_.Seek(state);
}

// ---- Seek targets ------------------------------------------------------------------------------

std::string ply_Usage(const ply_Options& options, const tml_Order& order) {
  for (const auto& [option, text] : {std::pair{"--scene", &options.scene}, std::pair{"--loop", &options.loop}}) {
    if (text->empty() || tml_FindScene(order, *text) >= 0) continue;
    std::string keys;
    for (const tml_Scene& scene : order.scenes)
      if (scene.key) keys += std::string(keys.empty() ? "" : ", ") + scene.key;
    return std::string(option) + ": '" + *text + "' is no scene of this show (" +
           (keys.empty() ? "" : "its keys are " + keys + ", or ") + "a section's name such as " +
           order.scenes.front().section.substr(0, order.scenes.front().section.find('.')) + ")";
  }
  return "";
}

double ply_ShowSeconds(const tml_Order& order) { return tml_Run(order, 1e9, kSeekStepMs).now * 0.001; }

tml_State ply_SceneStart(const tml_Order& order, int scene) {
  if (scene == 0) return tml_Run(order, 0, kSeekStepMs);
  return tml_Run(order, 1e9, kSeekStepMs, [scene](const tml_State& state) { return state.timeline.current == scene; });
}

tml_State ply_StateAt(const tml_Order& order, double seconds) {
  // Never past the last step before the end: a seek lands in the show, not after it.
  double end = ply_ShowSeconds(order) * 1000 - kSeekStepMs;
  return tml_Run(order, std::clamp(seconds * 1000, 0.0, end), kSeekStepMs);
}

// ---- The window's loop -----------------------------------------------------------------------

namespace {

class Player {
 public:
  Player(SdlWindow& window, const ply_Options& options, run_Show show)
      : window_(window), options_(options), session_(options.watch, std::move(show)), overlay_(options.overlay) {
    if (options.watch) watch_ = std::make_unique<FileWatch>(".");
    if (watch_ && !watch_->ok()) std::fprintf(stderr, "tarnu: can't watch the show's files: %s\n", watch_->error().c_str());
    if (!options.syncLog.empty()) syncLog_ = std::fopen(options.syncLog.c_str(), "w");
  }
  ~Player() {
    if (syncLog_) std::fclose(syncLog_);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  int Run() {
    session_.StartUp();
    loop_ = Find(options_.loop);
    Start();
    for (;;) {
      if (watch_) {
        if (wat_Changes changes = watch_->Take(); changes.any()) session_.Reload(changes);
        Overlay();
      }
      if (!Commands()) break;
      if (paused_) {
        window_.Redraw();
        if (scr_ReadKey() == scr_Escape) break;
        continue;
      }
      bool goesOn = session_.Frame();
      if (syncLog_) std::fprintf(syncLog_, "%.0f %d\n", double(tim_Now()), mzx_GetPosition());
      if (scr_ReadKey() == scr_Escape) break;
      if (loop_ >= 0 && (!goesOn || session_.timeline().current != loop_)) {
        session_.Apply(ply_SceneStart(order(), loop_));
      } else if (!goesOn && options_.repeat) {
        session_.Apply(ply_SceneStart(order(), 0));
      } else if (!goesOn) {
        break;
      }
      Overlay();
    }
    mzx_Free();
    scr_Close();
    return 0;
  }

 private:
  const tml_Order& order() const { return session_.order(); }
  // A scene named on the command line (checked against the show before it started), or -1.
  int Find(const std::string& name) const { return name.empty() ? -1 : tml_FindScene(order(), name); }

  void Start() {
    int scene = Find(options_.scene);
    if (options_.from) {
      session_.Apply(ply_StateAt(order(), *options_.from));
    } else if (scene >= 0 || loop_ >= 0) {
      session_.Apply(ply_SceneStart(order(), scene >= 0 ? scene : loop_));
    } else {
      session_.StartAtTheTop();
    }
  }

  // The function keys; false to end the show.
  bool Commands() {
    if (!options_.watch) return true;
    while (int key = window_.TakeCommand()) {
      switch (key) {
        case SDLK_F1: overlay_ = !overlay_; break;
        case SDLK_F2: Screenshot(); break;
        case SDLK_F3: Pause(!paused_); break;
        case SDLK_F5: session_.Reload({true, true, true}); break;
        case SDLK_F6: Seek(ply_StateAt(order(), (ShowMs() - kSeekJumpMs) * 0.001)); break;
        case SDLK_F7: Seek(ply_StateAt(order(), (ShowMs() + kSeekJumpMs) * 0.001)); break;
        case SDLK_F8: Seek(ply_SceneStart(order(), PreviousScene())); break;
        case SDLK_F9: NextScene(); break;
        default: break;
      }
      lastOverlay_ = {};  // show what the key did at once
      Overlay();
    }
    return true;
  }

  double ShowMs() const { return paused_ ? pausedAt_ : double(tim_Now()); }

  int PreviousScene() const {
    int current = session_.timeline().current;
    if (tim_SceneTime() > kSceneRestartSeconds || current == 0) return current;
    return current - 1;
  }

  void NextScene() {
    int next = session_.timeline().current + 1;
    if (size_t(next) < order().scenes.size()) Seek(ply_SceneStart(order(), next));
  }

  void Seek(const tml_State& state) {
    session_.Apply(state);
    if (paused_) {
      pausedAt_ = state.now;
      mzx_Pause(true);
      session_.Frame();  // the picture at the new place
    }
  }

  void Pause(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) {
      pausedAt_ = tim_Now();
    } else {
      tim_SetRealNow(pausedAt_);
    }
    mzx_Pause(paused);
  }

  // The presented frame as a PNG beside the show, under the first free name.
  void Screenshot() {
    if (window_.presented() == 0) return;
    for (int n = 1; n < 10000; n++) {
      char name[32];
      std::snprintf(name, sizeof name, "tarnu-%04d.png", n);
      if (rec_WriteNewPng(window_.last(), name)) {
        std::fprintf(stderr, "tarnu: saved %s\n", name);
        return;
      }
      if (errno != EEXIST) {
        std::fprintf(stderr, "tarnu: can't write '%s'\n", name);
        return;
      }
    }
  }

  void Overlay() {
    win_Overlay overlay;
    overlay.error = session_.error();
    if (overlay_) overlay.corner = Statistics();
    window_.SetOverlay(overlay);
  }

  std::vector<std::string> Statistics() {
    // The figures change every frame; four times a second is enough to read them.
    auto now = std::chrono::steady_clock::now();
    if (!lastOverlay_.empty() && now - lastTime_ < std::chrono::milliseconds(250)) return lastOverlay_;
    double fps = (session_.frames() - lastFrames_) / std::chrono::duration<double>(now - lastTime_).count();
    lastTime_ = now;
    lastFrames_ = session_.frames();
    const tml_Scene& scene = order().scenes[size_t(session_.timeline().current)];
    char lines[3][128];
    std::snprintf(lines[0], sizeof lines[0], "scene %.20s %.40s  t %.2f s  speed %g%s", scene.name.c_str(),
                  scene.section.c_str(), double(tim_SceneTime()), double(tim_Speed), paused_ ? "  PAUSED" : "");
    double making = std::max(0.0, session_.frameMs() - window_.waitedMs());  // without waiting for the screen
    std::snprintf(lines[1], sizeof lines[1], "frame %.2f ms  %.0f fps", making, paused_ ? 0.0 : fps);
    std::snprintf(lines[2], sizeof lines[2], "show %.2f s  music %.2f s", ShowMs() * 0.001,
                  double(mzx_GetPosition()) / mzx_BytesPerSecond);
    lastOverlay_ = {lines[0], lines[1], lines[2]};
    return lastOverlay_;
  }

  SdlWindow& window_;
  ply_Options options_;
  ply_Session session_;
  std::unique_ptr<FileWatch> watch_;
  std::FILE* syncLog_ = nullptr;
  bool overlay_;
  int loop_ = -1;  // the scene played again and again, or -1
  bool paused_ = false;
  double pausedAt_ = 0;
  std::vector<std::string> lastOverlay_;
  std::chrono::steady_clock::time_point lastTime_ = std::chrono::steady_clock::now();
  int64_t lastFrames_ = 0;
};

}  // namespace

int ply_Run(SdlWindow& window, const ply_Options& options, run_Show show) {
  return Player(window, options, std::move(show)).Run();
}
