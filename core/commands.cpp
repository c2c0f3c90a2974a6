/*
 * Implements the command-line commands. Each command enters the show's directory and picks a
 * clock: the real one for play, a virtual one started at 0 for the rest. It then installs a screen
 * backend (the SDL window or a FrameRecorder) and runs either the whole show through ent_Show or
 * single sections through RequestStream, stepping the virtual clock itself. Render adds a
 * VideoRender that feeds each recorded frame to an encoder and muxes the result with the music.
 * The render under way is kept in unfinishedRender, so an exit(1) from anywhere can remove its
 * partial files through an atexit handler. Backends are set before the run and reset to null after
 * it.
 */
#include "core/commands.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/clock.h"
#include "core/entry.h"
#include "core/factory.h"
#include "core/plugin.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/display.h"
#include "platform/mp3.h"
#include "platform/music.h"
#include "platform/recorder.h"
#include "platform/video.h"
#include "platform/window.h"
#include "plugins/image/mixer_kernels.h"

namespace {

constexpr const char* kArchiveFile = "tarnu.dat";

// Paths given on the command line are taken from where the user stands, before the command
// enters the show's directory.
std::string FromHere(const std::string& path) {
  // Must run before EnterDirectory, since a relative path is resolved against the current
  // directory. An empty path stays empty, so "no output" is still recognisable afterwards.
  return path.empty() ? path : std::filesystem::absolute(path).string();
}

// The show reads its files from the current directory.
void EnterDirectory(const std::string& dir) {
  if (chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "tarnu: can't enter the directory '%s'\n", dir.c_str());
    std::exit(1);
  }
}

void PrintTraceLine(int64_t frame, int32_t position, const tml_Event& event) {
  std::printf("%lld %d %s\n", static_cast<long long>(frame), position, tml_Describe(event).c_str());
}

// Sets base 0 and speed 1. Callers then move time only through tim_SetVirtual.
void StartVirtualClock() {
  tim_UseVirtualClock();
  tim_Base = 0;
  tim_Speed = 1;
}

}  // namespace

int cmd_Play(const cmd_PlayOptions& options) {
  EnterDirectory(options.dir);
  SdlWindow window({.fullscreen = options.fullscreen, .scale = options.scale, .vsync = options.vsync});
  std::string reason;
  // Connecting comes first, so a missing display ends the command before the archive or the music
  // is touched.
  if (!window.Connect(reason)) {
    std::fprintf(stderr, "tarnu: no display to play on (%s); 'tarnu render' runs the show without one\n",
                 reason.c_str());
    return 1;
  }
  // Muted, the built-in player counts the position from the real clock.
  Mp3Music music;
  scr_SetBackend(&window);
  if (!options.mute) mzx_SetBackend(&music);
  tim_UseRealClock();
  int status = ent_Show({});
  // Both backends are locals of this function, so they are cleared before they are destroyed on
  // return.
  mzx_SetBackend(nullptr);
  scr_SetBackend(nullptr);
  return status;
}

namespace {

constexpr const char* kMusicFile = "tarnu.mp3";
// Feeds estimate_, the expected frame count used for the progress bar's percentage and time left.
constexpr double kShowSeconds = tml_SilentIntro + tml_EndOfShow / 176400.0;  // for the estimate

class VideoRender;

// The render under way, until it is finished or failed. A script or request error ends the
// process with exit(1) from deep inside the show; the unfinished render's files go with it.
VideoRender* unfinishedRender = nullptr;
// Declared ahead of its definition so that Start can register it with std::atexit.
void DiscardUnfinishedRender();

// What a render with a video output needs besides the show: the encoder, where its files go,
// and what the progress line shows.
class VideoRender {
 public:
  VideoRender(const cmd_RenderOptions& options, std::string output)
      : options_(options), output_(std::move(output)) {
    std::filesystem::path out(output_);
    // The temporary files sit beside the output, hidden by a leading dot. For "out/demo.mp4" they
    // are "out/.demo.mp4.video.part" and "out/.demo.mp4.part". Keeping them in the same directory
    // lets the final rename stay on one filesystem.
    std::string hidden = "." + out.filename().string();
    video_ = (out.parent_path() / (hidden + ".video.part")).string();
    part_ = (out.parent_path() / (hidden + ".part")).string();
    estimate_ = int64_t(kShowSeconds * options.fps) + 1;
    // The progress line redraws itself with '\r', which only makes sense on a terminal.
    interactive_ = isatty(STDERR_FILENO);
    started_ = std::chrono::steady_clock::now();
  }

  // Still registered means Finish never completed, so the partial files are removed.
  ~VideoRender() {
    if (unfinishedRender == this) Discard();
  }

  // Starts the encoder; a failure ends the command.
  void Start(FrameRecorder& console) {
    console_ = &console;
    // The static local makes the handler register once per process, however many renders start.
    static const bool discardAtExit = std::atexit(DiscardUnfinishedRender) == 0;
    (void)discardAtExit;
    unfinishedRender = this;
    if (!vid_HaveEncoder()) Fail("ffmpeg is not installed (Debian package ffmpeg)");
    if (access(kMusicFile, R_OK) != 0) Fail("can't read the music 'tarnu.mp3'");
    // Creating the part file now checks that the output can be written before the long render
    // begins. vid_Mux later writes its result to this path.
    if (FILE* probe = std::fopen(part_.c_str(), "wb")) std::fclose(probe);
    else Fail("can't write '" + output_ + "'");
    std::string error;
    // The frame size is the base 640 x 480 times scale, e.g. scale 2 gives 1280 x 960.
    encoder_ = VideoEncoder::Start(video_, 640 * options_.scale, 480 * options_.scale, options_.fps, error);
    if (!encoder_) Fail(error);
  }

  void FrameShown(int64_t frames) {
    // last() is the frame the FrameRecorder received most recently; this runs once per frame
    // shown.
    if (!encoder_->Write(console_->last())) Fail("the video encoder stopped");
    if (interactive_ && frames % 15 == 0) PrintProgress(frames);
  }

  void Event(const tml_Event& event) {
    // The virtual time of the Play event becomes the music's offset when muxing.
    if (event.kind == tml_Event::Play) playMs_ = tim_Now();
    // A new scene resets the displayed speed to 1 until a Speed event says otherwise.
    if (event.kind == tml_Event::Scene) scene_ = event.key, speed_ = 1;
    if (event.kind == tml_Event::Speed) speed_ = event.speed;
  }

  void Finish(int64_t frames) {
    std::string error;
    if (!encoder_->Finish(error)) Fail(error);
    // The order matters: close the encoder, mux the video with the music into the part file,
    // delete the video-only file, then rename over the output. Registration is cleared only after
    // the rename, so any earlier Fail still removes the files.
    if (!vid_Mux(video_, kMusicFile, playMs_, part_, error)) Fail(error);
    std::filesystem::remove(video_);
    std::error_code renamed;
    std::filesystem::rename(part_, output_, renamed);
    if (renamed) Fail("can't write '" + output_ + "'");
    unfinishedRender = nullptr;
    if (interactive_) std::fprintf(stderr, "\n");
    std::fprintf(stderr, "tarnu: wrote %s: %lld frames, %.1f s of show, rendered in %.1f s\n", output_.c_str(),
                 static_cast<long long>(frames), double(frames) / options_.fps, Elapsed());
  }

  // Stops the encoder and removes the files made so far.
  void Discard() {
    // Cleared first, so the destructor or the atexit handler never discards a second time.
    unfinishedRender = nullptr;
    encoder_.reset();
    std::error_code ignored;
    std::filesystem::remove(video_, ignored);
    std::filesystem::remove(part_, ignored);
  }

 private:
  double Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  }

  void PrintProgress(int64_t frames) const {
    constexpr int kBar = 30;
    // done is capped at 1 because the frame estimate can fall short of the real count. The time
    // left scales the elapsed time: 30 s elapsed at 25% gives 30 * 0.75 / 0.25 = 90 s.
    double done = std::min(1.0, double(frames) / double(estimate_));
    int filled = int(done * kBar);
    double left = done > 0 ? Elapsed() * (1 - done) / done : 0;
    // Prints the first `filled` characters of the '#' string and the remaining kBar - filled
    // characters of the '.' string, always 30 in all.
    std::fprintf(stderr, "\r[%.*s%.*s] %3.0f%% frame %lld scene %c speed %g, %.0f s left   ", filled,
                 "##############################", kBar - filled, "..............................", done * 100,
                 static_cast<long long>(frames), scene_, double(speed_), left);
  }

  // Discards before exiting, so the atexit handler then finds nothing registered.
  [[noreturn]] void Fail(const std::string& message) {
    Discard();
    if (interactive_) std::fprintf(stderr, "\n");
    std::fprintf(stderr, "tarnu: %s\n", message.c_str());
    std::exit(1);
  }

  // Only a reference: the options must outlive this object, which holds in cmd_Render.
  const cmd_RenderOptions& options_;
  std::string output_, video_, part_;
  FrameRecorder* console_ = nullptr;
  std::unique_ptr<VideoEncoder> encoder_;
  int64_t estimate_ = 0;
  bool interactive_ = false;
  std::chrono::steady_clock::time_point started_;
  double playMs_ = 0;
  char scene_ = '1';
  float speed_ = 1;
};

void DiscardUnfinishedRender() {
  if (unfinishedRender) unfinishedRender->Discard();
}

}  // namespace

int cmd_Render(const cmd_RenderOptions& options) {
  std::string output = FromHere(options.output);
  EnterDirectory(options.dir);
  StartVirtualClock();
  FrameRecorder console;
  std::unique_ptr<VideoRender> video;
  if (!output.empty()) {
    video = std::make_unique<VideoRender>(options, output);
    video->Start(console);
    scr_SetBackend(&console);
  }
  int64_t shown = 0;
  ent_Hooks hooks;
  hooks.frameShown = [&] {
    // The clock advances after each frame shown, to shown * 1000 / fps. At 60 fps, the third frame
    // sets it to 50 ms.
    tim_SetVirtual(double(++shown) * 1000.0 / options.fps);
    if (video) video->FrameShown(shown);
  };
  hooks.event = [&](int64_t frame, int32_t position, const tml_Event& event) {
    if (options.trace) PrintTraceLine(frame, position, event);
    if (video) video->Event(event);
  };
  int status = ent_Show(hooks);
  scr_SetBackend(nullptr);
  // Finish can still end the process through Fail. On success it prints the summary.
  if (video) video->Finish(shown);
  return status;
}

int cmd_Shot(const cmd_ShotOptions& options) {
  std::string output = FromHere(options.output), raw = FromHere(options.raw);
  EnterDirectory(options.dir);
  FrameRecorder console;
  scr_SetBackend(&console);
  StartVirtualClock();
  dat_InitFileSystem(kArchiveFile, true);
  ent_Scene scene = ent_BuildSection(options.section);

  // The loop runs frames 0 to lastFrame inclusive. For 2 s at 50 fps that is 101 requests, the
  // last at 2000 ms.
  auto lastFrame = static_cast<int64_t>(std::llround(options.seconds * options.fps));
  for (int64_t k = 0; k <= lastFrame; k++) {
    tim_SetVirtual(double(k) * 1000.0 / options.fps);
    scene.root->RequestStream(ent_ShowRequest, ent_ShowRequest);
  }
  scr_SetBackend(nullptr);
  // Without a presented frame there is no picture to write.
  if (console.presented() == 0) {
    std::fprintf(stderr, "tarnu: section '%s' showed no frame\n", options.section.c_str());
    return 1;
  }
  if (!rec_WritePng(console.last(), output)) {
    std::fprintf(stderr, "tarnu: can't write '%s'\n", output.c_str());
    return 1;
  }
  // The PGM is written only when a raw path was given, and only after the PNG succeeded.
  if (!raw.empty() && !rec_WritePgm(console.last(), raw)) {
    std::fprintf(stderr, "tarnu: can't write '%s'\n", raw.c_str());
    return 1;
  }
  return 0;
}

namespace {

struct SectionTiming {
  std::string name;
  int32_t width = 0, height = 0;
  double medianMs = 0, worstMs = 0;
};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

SectionTiming TimeSection(const ent_Section& section, PlugIn* root, int frames, const FrameRecorder& console) {
  std::vector<double> times;
  // Each section starts from base 0 and speed 1, whatever earlier sections left.
  tim_Base = 0;
  tim_Speed = 1;
  for (int k = 0; k < frames; k++) {
    // Timing always uses 60 fps virtual steps, independent of the command's options.
    tim_SetVirtual(k * 1000.0 / 60);
    auto start = std::chrono::steady_clock::now();
    root->RequestStream(ent_ShowRequest, ent_ShowRequest);
    times.push_back(MillisecondsSince(start));
  }
  std::sort(times.begin(), times.end());
  SectionTiming timing{std::string(section.name), console.last().width, console.last().height};
  // After sorting, this is the upper median: for 300 frames it is index 150.
  timing.medianMs = times[times.size() / 2];
  timing.worstMs = times.back();
  return timing;
}

// The instruction set the Mixer's pixel operations run on here: figures from machines differ by it.
const char* KernelSetName() { return mix_Kernels() ? mix_Kernels()->name : "none (scalar)"; }

void PrintTable(const std::vector<SectionTiming>& timings, double startupMs) {
  std::printf("%-12s %10s %10s %10s %10s\n", "section", "size", "median ms", "worst ms", "fps");
  for (const SectionTiming& t : timings) {
    std::string size = std::to_string(t.width) + "x" + std::to_string(t.height);
    // The fps figure derives from the median. A zero median prints 0 rather than dividing by zero.
    std::printf("%-12s %10s %10.3f %10.3f %10.0f\n", t.name.c_str(), size.c_str(), t.medianMs, t.worstMs,
                t.medianMs > 0 ? 1000 / t.medianMs : 0.0);
  }
  std::printf("start-up (compiling and building every section): %.1f ms\n", startupMs);
  std::printf("mixer vector kernels: %s\n", KernelSetName());
}

void PrintJson(const std::vector<SectionTiming>& timings, double startupMs) {
  std::printf("{\"sections\": [");
  for (size_t i = 0; i < timings.size(); i++) {
    const SectionTiming& t = timings[i];
    std::printf("%s{\"section\": \"%s\", \"width\": %d, \"height\": %d, \"median_ms\": %.6f, "
                "\"worst_ms\": %.6f, \"fps\": %.3f}",
                i ? ", " : "", t.name.c_str(), t.width, t.height, t.medianMs, t.worstMs,
                t.medianMs > 0 ? 1000 / t.medianMs : 0.0);
  }
  std::printf("], \"startup_ms\": %.3f, \"mixer_kernels\": \"%s\"}\n", startupMs, KernelSetName());
}

}  // namespace

int cmd_Bench(const cmd_BenchOptions& options) {
  EnterDirectory(options.dir);
  FrameRecorder console;
  scr_SetBackend(&console);
  StartVirtualClock();
  // Start-up time covers opening the archive and building every section.
  auto start = std::chrono::steady_clock::now();
  dat_InitFileSystem(kArchiveFile, true);
  std::vector<ent_Scene> scenes;
  // scenes is filled in ent_Sections order, so index i pairs a scene with its section below.
  for (const ent_Section& section : ent_Sections) scenes.push_back(ent_BuildSection(section.name));
  double startupMs = MillisecondsSince(start);

  std::vector<SectionTiming> timings;
  for (size_t i = 0; i < scenes.size(); i++)
    timings.push_back(TimeSection(ent_Sections[i], scenes[i].root, options.frames, console));
  scr_SetBackend(nullptr);
  if (options.json) PrintJson(timings, startupMs);
  else PrintTable(timings, startupMs);
  return 0;
}

int cmd_Probe(const cmd_ProbeOptions& options) {
  EnterDirectory(options.dir);
  StartVirtualClock();
  dat_InitFileSystem(kArchiveFile, true);
  std::unique_ptr<Definition> list = plg_Compile(options.section, nullptr);
  // The section is set before plg_Get builds the probed label and whatever it refers to.
  plg_SetSection(list.get());
  PlugIn* probed = plg_Get(list.get(), options.label);
  for (const std::string& time : options.times) {
    tim_Base = 0;
    tim_Speed = 1;
    // Each time is read as seconds and turned into milliseconds on a fresh base and speed; the
    // original text is printed beside the value.
    tim_SetVirtual(std::strtod(time.c_str(), nullptr) * 1000);
    std::printf("%s %.9g\n", time.c_str(), double(probed->RequestValue()));
  }
  return 0;
}
