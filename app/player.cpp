// Sections: the session (frames, reloads, seeks); seek targets; the window's loop (keys, overlay,
// screenshots).
#include "app/player.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
  // Strips only line feeds at the two ends, so "\n\nno scene\n" becomes "no scene" and inner line
  // feeds stay.
  std::string line = error.what();
  while (!line.empty() && line.front() == '\n') line.erase(0, 1);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

}  // namespace

// ---- The session -----------------------------------------------------------------------------

void ply_Session::StartUp() {
  run_StartUp(scenes_);
  scr_Open(scr_ShowWidth, scr_ShowHeight);
}

// The scene clock restarts after the first frame, so however long that frame took to build, scene
// '1' counts its time from after it.
void ply_Session::StartAtTheTop() {
  tim_StartScene(tim_Now());
  ShowFrame();
  tim_StartScene(tim_Now());
}

void ply_Session::Report(const FatalError& error) {
  // Without keepGoing the error ends the show as it would without the player; with it the line is
  // kept for the overlay and printed once.
  if (!keepGoing_) throw error;
  error_ = Line(error);
  std::fprintf(stderr, "%s\n", error_.c_str());
}

void ply_Session::ShowFrame() {
  // Cast to unsigned char so that any key, including one above 127, indexes broken_ within 0..255.
  auto key = static_cast<unsigned char>(show_.timeline().current);
  auto start = std::chrono::steady_clock::now();
  // A broken scene draws nothing but still counts its frame, so the frame count and the running
  // order go on; the window keeps its last picture.
  if (broken_[key]) {
    show_.CountFrame();
  } else {
    try {
      show_.ShowFrame();
    } catch (const FatalError& error) {
      show_.CountFrame();
      Report(error);
      // Set after the report, so later frames skip this scene until Reload clears every flag or
      // Apply rebuilds the scene.
      broken_[key] = true;
    }
  }
  // Wall time of the whole attempt, failure included; the overlay subtracts the window's wait from
  // it.
  frameMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool ply_Session::Frame() {
  ShowFrame();
  return show_.Step();
}

void ply_Session::Reload(const wat_Changes& changes) {
  try {
    if (changes.archive) dat_InitFileSystem(dat_ArchiveFile, true);
    // Everything is built in a fresh table and the current scene is asked for a frame before the
    // swap, so a throw leaves scenes_, broken_ and error_ as they were.
    run_SceneTable fresh;
    fresh.BuildAll(false);
    fresh.root(show_.timeline().current)->RequestStream(run_ShowRequest, run_ShowRequest);
    std::swap(scenes_, fresh);
    // Every scene now has a new graph, so earlier failures no longer apply.
    broken_ = {};
    error_.clear();
    std::fprintf(stderr, "tarnu: reloaded\n");
  } catch (const FatalError& error) {
    Report(error);
  }
}

void ply_Session::Apply(const tml_State& state) {
  const run_Section* section = run_SectionOf(state.timeline.current);
  try {
    // Only the section at the seek target is rebuilt; its broken flag is cleared only when the
    // build succeeds.
    scenes_.Put(section->key, run_BuildSection(section->name));
    broken_[static_cast<unsigned char>(section->key)] = false;
  } catch (const FatalError& error) {
    Report(error);  // the scene keeps the graph it had
  }
  // The seek happens even when the build failed, so the scene plays on with its old graph at the
  // new place.
  show_.Seek(state);
}

// ---- Seek targets ------------------------------------------------------------------------------

double ply_ShowSeconds() {
  // A function-local static: computed on the first call and then reused for the rest of the
  // process, so a reload does not change it.
  static const double seconds = tml_Run(1e9, kSeekStepMs).now * 0.001;
  return seconds;
}

tml_State ply_SceneStart(char key) {
  // Scene '1' starts at time 0 without a search; any other key is found by running the order until
  // that scene becomes current.
  if (key == '1') return tml_Run(0, kSeekStepMs);
  return tml_Run(1e9, kSeekStepMs, [key](const tml_State& state) { return state.timeline.current == key; });
}

tml_State ply_StateAt(double seconds) {
  // Never past the last step before the end: a seek lands in the show, not after it.
  double end = ply_ShowSeconds() * 1000 - kSeekStepMs;
  // For a 60 s show, end is 59999 ms: asking for 75 s gives 59999 ms and asking for -3 s gives 0.
  return tml_Run(std::clamp(seconds * 1000, 0.0, end), kSeekStepMs);
}

// ---- The window's loop -----------------------------------------------------------------------

namespace {

class Player {
 public:
  Player(SdlWindow& window, const ply_Options& options)
      : window_(window), options_(options), session_(options.watch), overlay_(options.overlay) {
    if (options.watch) watch_ = std::make_unique<FileWatch>(".");
    if (watch_ && !watch_->ok()) std::fprintf(stderr, "tarnu: can't watch the show's files: %s\n", watch_->error().c_str());
    // If the file cannot be opened, syncLog_ stays null and nothing is logged.
    if (!options.syncLog.empty()) syncLog_ = std::fopen(options.syncLog.c_str(), "w");
  }
  ~Player() {
    if (syncLog_) std::fclose(syncLog_);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  int Run() {
    session_.StartUp();
    Start();
    for (;;) {
      if (watch_) {
        if (wat_Changes changes = watch_->Take(); changes.any()) session_.Reload(changes);
        Overlay();
      }
      if (!Commands()) break;
      // Paused, the show doesn't step: the window redraws its last picture and only Escape or a
      // key command changes anything.
      if (paused_) {
        window_.Redraw();
        if (scr_ReadKey() == scr_Escape) break;
        continue;
      }
      bool goesOn = session_.Frame();
      if (syncLog_) std::fprintf(syncLog_, "%.0f %d\n", double(tim_Now()), mzx_GetPosition());
      if (scr_ReadKey() == scr_Escape) break;
      // Loop wins over repeat: leaving the looped scene, or the show ending inside it, seeks back
      // to that scene's start.
      if (options_.loop && (!goesOn || session_.timeline().current != options_.loop)) {
        session_.Apply(ply_SceneStart(options_.loop));
      } else if (!goesOn && options_.repeat) {
        session_.Apply(ply_SceneStart(run_Sections.front().key));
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
  void Start() {
    // The start follows this precedence: from first, then scene, then loop; with none of them the
    // show starts at the top.
    if (options_.from) {
      session_.Apply(ply_StateAt(*options_.from));
    } else if (options_.scene || options_.loop) {
      session_.Apply(ply_SceneStart(options_.scene ? options_.scene : options_.loop));
    } else {
      session_.StartAtTheTop();
    }
  }

  // The function keys; false to end the show.
  bool Commands() {
    // Without watch, the command queue is never read, so function keys do nothing.
    if (!options_.watch) return true;
    while (int key = window_.TakeCommand()) {
      switch (key) {
        case SDLK_F1: overlay_ = !overlay_; break;
        case SDLK_F2: Screenshot(); break;
        case SDLK_F3: Pause(!paused_); break;
        case SDLK_F5: session_.Reload({true, true}); break;
        // ShowMs counts the frozen time while paused; at 3 s, F6 asks for -2 s and ply_StateAt
        // clamps it to 0.
        case SDLK_F6: Seek(ply_StateAt((ShowMs() - kSeekJumpMs) * 0.001)); break;
        case SDLK_F7: Seek(ply_StateAt((ShowMs() + kSeekJumpMs) * 0.001)); break;
        case SDLK_F8: Seek(ply_SceneStart(PreviousScene())); break;
        case SDLK_F9: NextScene(); break;
        default: break;
      }
      // Clearing the cache makes Statistics recompute instead of returning figures up to 250 ms
      // old.
      lastOverlay_ = {};  // show what the key did at once
      Overlay();
    }
    return true;
  }

  double ShowMs() const { return paused_ ? pausedAt_ : double(tim_Now()); }

  char PreviousScene() const {
    char current = session_.timeline().current;
    // At 1.5 s into a scene F8 goes to the scene before; at 4 s it restarts the current one, as it
    // also does for the first scene.
    if (tim_SceneTime() > kSceneRestartSeconds) return current;
    const run_Section* before = run_Neighbour(current, -1);
    return before ? before->key : current;
  }

  void NextScene() {
    if (const run_Section* after = run_Neighbour(session_.timeline().current, 1)) Seek(ply_SceneStart(after->key));
  }

  void Seek(const tml_State& state) {
    session_.Apply(state);
    if (paused_) {
      // Apply has moved the music, so it is paused again; pausedAt_ moves so that resuming sets
      // the clock to the new place.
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
      // The clock is set back to where it stopped, so the paused span does not count as show time.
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
      // O_EXCL claims a name only if no file has it, so existing screenshots are never
      // overwritten; with all 9999 names taken nothing is written or printed.
      int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) continue;
      close(fd);
      bool written = rec_WritePng(window_.last(), name);
      std::fprintf(stderr, written ? "tarnu: saved %s\n" : "tarnu: can't write '%s'\n", name);
      return;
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
    // Frames since the last computation over the seconds between: 15 frames in 0.25 s give 60 fps.
    double fps = (session_.frames() - lastFrames_) / std::chrono::duration<double>(now - lastTime_).count();
    lastTime_ = now;
    lastFrames_ = session_.frames();
    char key = session_.timeline().current;
    const run_Section* section = run_SectionOf(key);
    char lines[3][96];
    std::snprintf(lines[0], sizeof lines[0], "scene %c %.*s  t %.2f s  speed %g%s", key, int(section->name.size()),
                  section->name.data(), double(tim_SceneTime()), double(tim_Speed), paused_ ? "  PAUSED" : "");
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
  bool paused_ = false;
  double pausedAt_ = 0;
  std::vector<std::string> lastOverlay_;
  std::chrono::steady_clock::time_point lastTime_ = std::chrono::steady_clock::now();
  int64_t lastFrames_ = 0;
};

}  // namespace

// The Player lives only for this call, so its destructor closes the sync log when Run returns.
int ply_Run(SdlWindow& window, const ply_Options& options) { return Player(window, options).Run(); }
