#include "app/render.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/command.h"
#include "app/show.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/music.h"
#include "platform/recorder.h"
#include "platform/video.h"

namespace {

constexpr double kShowSeconds = tml_SilentIntro + double(tml_EndOfShow) / mzx_BytesPerSecond;  // for the estimate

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

// What a render with a video output needs besides the show: the encoder, where its files go, and
// what the progress line shows. Until Finish succeeds, its files are removed when it goes away
// (a failure, or a show error unwinding through the render).
class VideoRender {
 public:
  VideoRender(const cmd_RenderOptions& options, std::string output) : options_(options), output_(std::move(output)) {
    std::filesystem::path out(output_);
    std::string hidden = "." + out.filename().string();
    video_ = (out.parent_path() / (hidden + ".video.part")).string();
    part_ = (out.parent_path() / (hidden + ".part")).string();
    estimate_ = int64_t(kShowSeconds * options.fps) + 1;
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
    if (access(mzx_MusicFile, R_OK) != 0) Fail("can't read the music 'tarnu.mp3'");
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
    if (event.kind == tml_Event::Scene) scene_ = event.key, speed_ = 1;
    if (event.kind == tml_Event::Speed) speed_ = event.speed;
  }

  void Finish(int64_t frames) {
    std::string error;
    if (!encoder_->Finish(error)) Fail(error);
    if (!vid_Mux(video_, mzx_MusicFile, playMs_, part_, error)) Fail(error);
    std::filesystem::remove(video_);
    std::error_code renamed;
    std::filesystem::rename(part_, output_, renamed);
    if (renamed) Fail("can't write '" + output_ + "'");
    finished_ = true;
    if (interactive_) std::fprintf(stderr, "\n");
    std::fprintf(stderr, "tarnu: wrote %s: %lld frames, %.1f s of show, rendered in %.1f s\n", output_.c_str(),
                 static_cast<long long>(frames), double(frames) / options_.fps, Elapsed());
  }

 private:
  // Stops the encoder and removes the files made so far.
  void Discard() {
    encoder_.reset();
    std::error_code ignored;
    std::filesystem::remove(video_, ignored);
    std::filesystem::remove(part_, ignored);
  }

  double Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  }

  void PrintProgress(int64_t frames) const {
    constexpr int kBar = 30;
    double done = std::min(1.0, double(frames) / double(estimate_));
    int filled = int(done * kBar);
    double left = done > 0 ? Elapsed() * (1 - done) / done : 0;
    std::fprintf(stderr, "\r[%.*s%.*s] %3.0f%% frame %lld scene %c speed %g, %.0f s left   ", filled,
                 "##############################", kBar - filled, "..............................", done * 100,
                 static_cast<long long>(frames), scene_, double(speed_), left);
  }

  [[noreturn]] void Fail(const std::string& message) {
    Discard();
    if (interactive_) std::fprintf(stderr, "\n");
    throw cmd_Failure(message);
  }

  const cmd_RenderOptions& options_;
  std::string output_, video_, part_;
  std::unique_ptr<VideoEncoder> encoder_;
  int64_t estimate_ = 0;
  bool interactive_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point started_;
  double playMs_ = 0;
  char scene_ = '1';
  float speed_ = 1;
};

void PrintTraceLine(int64_t frame, int32_t position, const tml_Event& event) {
  std::printf("%lld %d %s\n", static_cast<long long>(frame), position, tml_Describe(event).c_str());
}

void PrintFingerprint(int64_t frame, const rec_Frame& shown) {
  std::printf("%lld %016llx\n", static_cast<long long>(frame),
              static_cast<unsigned long long>(rec_Fingerprint(shown)));
}

}  // namespace

int cmd_Render(const cmd_RenderOptions& options) {
  std::string output = cmd_FromHere(options.output);
  cmd_EnterDirectory(options.dir);
  cmd_StartVirtualClock();
  IgnoreBrokenPipes guard;
  std::unique_ptr<VideoRender> video;
  if (!output.empty()) {
    video = std::make_unique<VideoRender>(options, output);
    video->Start();
  }
  FrameRecorder console;
  cmd_Console installed(video || options.hash ? &console : nullptr);
  int64_t shown = 0;
  ent_Hooks hooks;
  hooks.frameShown = [&] {
    if (options.hash) PrintFingerprint(shown, console.last());
    tim_SetVirtual(double(++shown) * 1000.0 / options.fps);
    if (video) video->FrameShown(console.last(), shown);
  };
  hooks.event = [&](int64_t frame, int32_t position, const tml_Event& event) {
    if (options.trace) PrintTraceLine(frame, position, event);
    if (video) video->Event(event);
  };
  int status = ent_Show(hooks);
  if (video) video->Finish(shown);
  return status;
}
