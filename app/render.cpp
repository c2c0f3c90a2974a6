#include "app/render.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/command.h"
#include "app/runner.h"
#include "core/plugin.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/mp3.h"
#include "platform/music.h"
#include "platform/recorder.h"
#include "platform/video.h"

namespace {

// An encoder that dies closes its pipe; writing to it must then fail with EPIPE rather than end the
// process, for as long as the render writes frames.
class IgnoreBrokenPipes {
 public:
  IgnoreBrokenPipes() { sigaction(SIGPIPE, nullptr, &previous_), signal(SIGPIPE, SIG_IGN); }
  ~IgnoreBrokenPipes() { sigaction(SIGPIPE, &previous_, nullptr); }
  IgnoreBrokenPipes(const IgnoreBrokenPipes&) = delete;
  IgnoreBrokenPipes& operator=(const IgnoreBrokenPipes&) = delete;

 private:
  struct sigaction previous_ {};
};

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// "18270 frames, 304.5 s of show, rendered in 12.3 s".
std::string Summary(const cmd_RenderOptions& options, int64_t frames, double wallSeconds) {
  char line[160];
  std::string what = options.section.empty() ? "show" : "section '" + options.section + "'";
  std::snprintf(line, sizeof line, "%lld frames, %.1f s of %s, rendered in %.1f s", static_cast<long long>(frames),
                double(frames) / options.fps, what.c_str(), wallSeconds);
  return line;
}

// What a render with a video output needs besides the show: the encoder, where its files go, and
// what the progress line shows. Until Finish succeeds, its files are removed when it goes away
// (a failure, or a show error unwinding through the render). The whole show's video has the music
// from the moment the show starts it; a section's has it from options.music on, or none; a silent
// show's has none.
class VideoRender {
 public:
  VideoRender(const cmd_RenderOptions& options, std::string output, const run_Show& show)
      : options_(options), order_(show.order), output_(std::move(output)), music_(show.music) {
    std::filesystem::path out(output_);
    std::string hidden = "." + out.filename().string();
    video_ = (out.parent_path() / (hidden + ".video.part")).string();
    part_ = (out.parent_path() / (hidden + ".part")).string();
    double showSeconds = show.order.leadIn + double(show.order.end) / mzx_BytesPerSecond;
    estimate_ = int64_t((options.section.empty() ? showSeconds : options.seconds) * options.fps) + 1;
    if (!options.section.empty() && std::isnan(options.music)) music_.clear();
    interactive_ = isatty(STDERR_FILENO);
    started_ = std::chrono::steady_clock::now();
  }
  ~VideoRender() {
    if (!finished_) Discard();
  }
  VideoRender(const VideoRender&) = delete;
  VideoRender& operator=(const VideoRender&) = delete;

  // Starts the encoder; a failure ends the command.
  void Start() {
    if (!vid_HaveEncoder()) Fail("ffmpeg is not installed (Debian package ffmpeg)");
    if (!music_.empty() && access(music_.c_str(), R_OK) != 0) Fail("can't read the music '" + music_ + "'");
    if (FILE* probe = std::fopen(part_.c_str(), "wb")) std::fclose(probe);
    else Fail("can't write '" + output_ + "'");
    std::string error;
    encoder_ = VideoEncoder::Start(video_, scr_ShowWidth * options_.scale, scr_ShowHeight * options_.scale,
                                   options_.fps, error);
    if (!encoder_) Fail(error);
  }

  void FrameShown(const rec_Frame& frame, int64_t frames) {
    if (!encoder_->Write(frame)) Fail("the video encoder stopped");
    if (interactive_ && frames % 15 == 0) PrintProgress(frames);
  }

  void Event(const tml_Event& event) {
    if (event.kind == tml_Event::Play) playMs_ = tim_Now();
    if (event.kind == tml_Event::Scene) scene_ = event.scene, speed_ = 1;
    if (event.kind == tml_Event::Speed) speed_ = event.speed;
  }

  // Ends the video; note ends the last line (what made it silent, when something did).
  void Finish(int64_t frames, const std::string& note) {
    std::string error;
    if (!encoder_->Finish(error)) Fail(error);
    double from = options_.section.empty() ? 0 : options_.music;
    if (music_.empty()) std::filesystem::rename(video_, part_);
    else if (!vid_Mux(video_, music_, playMs_, part_, error, from)) Fail(error);
    std::filesystem::remove(video_);
    std::error_code renamed;
    std::filesystem::rename(part_, output_, renamed);
    if (renamed) Fail("can't write '" + output_ + "'");
    finished_ = true;
    if (interactive_) std::fprintf(stderr, "\n");
    std::fprintf(stderr, "tarnu: wrote %s: %s%s\n", output_.c_str(), Summary(options_, frames, Since(started_)).c_str(),
                 note.c_str());
  }

 private:
  // Stops the encoder and removes the files made so far.
  void Discard() {
    encoder_.reset();
    std::error_code ignored;
    std::filesystem::remove(video_, ignored);
    std::filesystem::remove(part_, ignored);
  }

  void PrintProgress(int64_t frames) const {
    constexpr int kBar = 30;
    double done = std::min(1.0, double(frames) / double(estimate_));
    int filled = int(done * kBar);
    double left = done > 0 ? Since(started_) * (1 - done) / done : 0;
    std::string scene = size_t(scene_) < order_.scenes.size() ? order_.scenes[size_t(scene_)].name : "";
    std::fprintf(stderr, "\r[%.*s%.*s] %3.0f%% frame %lld scene %.20s speed %g, %.0f s left   ", filled,
                 "##############################", kBar - filled, "..............................", done * 100,
                 static_cast<long long>(frames), scene.c_str(), double(speed_), left);
  }

  [[noreturn]] void Fail(const std::string& message) {
    Discard();
    if (interactive_) std::fprintf(stderr, "\n");
    throw cmd_Failure(message);
  }

  const cmd_RenderOptions& options_;
  const tml_Order& order_;
  std::string output_, video_, part_;
  std::unique_ptr<VideoEncoder> encoder_;
  int64_t estimate_ = 0;
  bool interactive_ = false;
  std::string music_;  // the music file the video takes its sound from; empty: none
  bool finished_ = false;
  std::chrono::steady_clock::time_point started_;
  double playMs_ = 0;
  int scene_ = 0;
  float speed_ = 1;
};

void PrintTraceLine(const tml_Order& order, int64_t frame, int32_t position, const tml_Event& event) {
  std::printf("%lld %d %s\n", static_cast<long long>(frame), position, tml_Describe(order, event).c_str());
}

void PrintFingerprint(int64_t frame, const rec_Frame& shown) {
  std::printf("%lld %016llx\n", static_cast<long long>(frame),
              static_cast<unsigned long long>(rec_Fingerprint(shown)));
}

// The section alone, from scene time 0: frame k shows scene time k / fps, as tarnu shot's frames do.
int64_t RenderSection(const cmd_RenderOptions& options, FrameRecorder& console, VideoRender* video) {
  dat_InitFileSystem(dat_ArchiveFile, true);
  run_Scene scene = run_BuildSection(options.section);
  auto frames = static_cast<int64_t>(std::llround(options.seconds * options.fps));
  for (int64_t k = 0; k < frames; k++) {
    run_SectionFrame(scene.root, k, options.fps);
    if (console.presented() == 0) throw cmd_Failure("section '" + options.section + "' showed no frame");
    if (options.hash) PrintFingerprint(k, console.last());
    if (video) video->FrameShown(console.last(), k + 1);
  }
  return frames;
}

}  // namespace

namespace {

// What makes a render silent where its author may expect sound, for the end of its last line: no
// music file to read (the frames are made all the same; a video stops at it), and a section whose
// --music starts past the music's end. "" when neither.
std::string SilenceNote(const cmd_RenderOptions& options, const run_Show& show, bool video) {
  bool forShow = options.section.empty(), forSection = !std::isnan(options.music);
  if (show.music.empty() || !(forShow || forSection)) return "";
  std::optional<size_t> length = mp3_Length(show.music.c_str());
  if (!length) return video ? "" : " without music (can't read '" + show.music + "')";
  double seconds = double(*length) / mzx_BytesPerSecond;
  if (!(video && forSection && !forShow && options.music >= seconds)) return "";
  char note[160];
  std::snprintf(note, sizeof note, " without sound (--music %g is past the end of '%s', %.3f s long)", options.music,
                show.music.c_str(), seconds);
  return note;
}

}  // namespace

std::string cmd_RenderUsage(const cmd_RenderOptions& options, bool secondsGiven) {
  if (options.section.empty()) {
    if (secondsGiven || !std::isnan(options.music)) return "--seconds and --music go with --section";
    return "";
  }
  if (options.trace) return "--trace follows the running order of the whole show, not a section";
  return "";
}

int cmd_Render(const cmd_RenderOptions& options) {
  std::string output = cmd_FromHere(options.output);
  cmd_EnterDirectory(options.dir);
  cmd_StartVirtualClock();
  auto started = std::chrono::steady_clock::now();
  IgnoreBrokenPipes guard;
  // A section alone needs no show file, unless its music comes from the show's.
  run_Show show;
  show.music = mzx_MusicFile;
  if (options.section.empty() || !std::isnan(options.music)) show = run_LoadShow();
  if (options.section.empty()) run_ResolveEnd(show);
  std::string silence = SilenceNote(options, show, !output.empty());
  std::unique_ptr<VideoRender> video;
  if (!output.empty()) {
    video = std::make_unique<VideoRender>(options, output, show);
    video->Start();
  }
  FrameRecorder console;
  int64_t shown = 0;
  int status = 0;
  if (!options.section.empty()) {
    cmd_Console installed(&console);
    shown = RenderSection(options, console, video.get());
  } else {
    cmd_Console installed(video || options.hash ? &console : nullptr);
    run_Hooks hooks;
    hooks.frameShown = [&] {
      if (options.hash) PrintFingerprint(shown, console.last());
      tim_SetVirtual(double(++shown) * 1000.0 / options.fps);
      if (video) video->FrameShown(console.last(), shown);
    };
    hooks.event = [&](int64_t frame, int32_t position, const tml_Event& event) {
      if (options.trace) PrintTraceLine(show.order, frame, position, event);
      if (video) video->Event(event);
    };
    status = run_PlayShow(hooks, show);
  }
  std::fflush(stdout);  // the trace and the fingerprints come before the last line
  if (video) video->Finish(shown, silence);
  else std::fprintf(stderr, "tarnu: %s%s\n", Summary(options, shown, Since(started)).c_str(), silence.c_str());
  return status;
}

