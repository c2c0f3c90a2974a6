/*
 * Runs the ffmpeg program as a child process without a shell: Spawn starts it with its standard
 * input on a pipe or /dev/null and its output discarded, and Succeeded waits for it.
 * VideoEncoder::Start makes a pipe, starts the encoder reading raw frames from the pipe's read
 * end, and keeps the write end. Write turns each frame into display colours and writes it down the
 * pipe. Finish closes the pipe, so that ffmpeg sees the end of its input, and only then waits for
 * it. vid_Mux is a separate, later run that copies the video stream and adds the music to it.
 */
#include "platform/video.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// Handed to posix_spawnp so that the child gets this process's environment, PATH included.
extern char** environ;

namespace {

constexpr const char* kEncoder = "ffmpeg";

// Starts argv[0] from PATH with its standard input on stdinFd (or /dev/null when -1) and its
// output silenced; returns the process id or -1.
pid_t Spawn(const std::vector<std::string>& arguments, int stdinFd, int closeInChild) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The child must not keep the pipe's write end open; otherwise ffmpeg would never see the end of
  // its input.
  if (closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, closeInChild);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t process = -1;
  int failed = posix_spawnp(&process, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : process;
}

// Waits for a process; true when it exited with status 0.
bool Succeeded(pid_t process) {
  int status = 0;
  // A wait interrupted by a signal is retried; any other failure counts as the process not
  // succeeding.
  while (waitpid(process, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes or a failed write ends the loop with false, as when the encoder has
    // exited and the pipe is broken.
    if (written <= 0) return false;
    bytes += written;
    count -= size_t(written);
  }
  return true;
}

}  // namespace

bool vid_HaveEncoder() {
  pid_t process = Spawn({kEncoder, "-version"}, -1, -1);
  return process >= 0 && Succeeded(process);
}

std::unique_ptr<VideoEncoder> VideoEncoder::Start(const std::string& path, int32_t width, int32_t height,
                                                  double fps, std::string& error) {
  int fds[2];
  // With O_CLOEXEC, neither end of the pipe leaks into processes started later; the dup2 onto
  // standard input is what the encoder keeps.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = "can't make a pipe to the encoder";
    return nullptr;
  }
  char size[32], rate[32];
  std::snprintf(size, sizeof size, "%dx%d", width, height);
  // Six significant digits, so 29.97 becomes "29.97" and 60 becomes "60".
  std::snprintf(rate, sizeof rate, "%.6g", fps);
  std::vector<std::string> arguments = {kEncoder, "-hide_banner", "-loglevel", "error", "-y",
                                        "-f", "rawvideo", "-pix_fmt", "bgr0", "-s", size, "-r", rate, "-i", "pipe:0",
                                        "-c:v", "libx264", "-preset", "medium", "-crf", "12", "-pix_fmt", "yuv420p",
                                        "-f", "mp4", path};
  pid_t process = Spawn(arguments, fds[0], fds[1]);
  // After the spawn only the child holds the read end, so writes fail once ffmpeg is gone.
  close(fds[0]);
  if (process < 0) {
    close(fds[1]);
    error = "can't start ffmpeg (install the Debian package ffmpeg)";
    return nullptr;
  }
  std::unique_ptr<VideoEncoder> encoder(new VideoEncoder);
  encoder->width_ = width;
  encoder->height_ = height;
  encoder->pipe_ = fds[1];
  encoder->process_ = process;
  encoder->scaled_.reset(bmp_Create(width, height));
  // One word per pixel: 640 x 480 gives 307,200 words, or 1,228,800 bytes a frame.
  encoder->colours_.resize(size_t(width) * size_t(height));
  return encoder;
}

VideoEncoder::~VideoEncoder() {
  if (pipe_ >= 0) close(pipe_);
  // Waits for the child so that it leaves no zombie; its result is not used here.
  if (process_ > 0) Succeeded(process_);
}

bool VideoEncoder::Write(const rec_Frame& frame) {
  bmp_Scale(frame.picture, *scaled_);
  scr_Expand(scaled_->pixels, width_, height_, frame.palette, colours_.data(), width_);
  return WriteAll(pipe_, reinterpret_cast<const uint8_t*>(colours_.data()), colours_.size() * sizeof(uint32_t));
}

bool VideoEncoder::Finish(std::string& error) {
  // Closing the pipe must come before the wait, or ffmpeg would wait for more frames while this
  // process waits for ffmpeg.
  close(pipe_);
  pipe_ = -1;
  bool ok = Succeeded(process_);
  process_ = -1;
  if (!ok) error = "the video encoder failed";
  return ok;
}

bool vid_Mux(const std::string& video, const std::string& music, double delayMs, const std::string& out,
             std::string& error, double fromSeconds) {
  char delay[64], from[32];
  // The music starts where it started in the show and is followed by silence, so that music
  // shorter than the show still gives a sound track as long as the picture; -shortest then ends
  // the file with the picture.
  std::snprintf(delay, sizeof delay, "adelay=delays=%.0f:all=1,apad", delayMs);
  std::snprintf(from, sizeof from, "%.3f", fromSeconds);
  std::vector<std::string> arguments = {kEncoder, "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", video};
  // "-ss" placed before the second "-i" seeks in the music input only; 12.5 seconds is passed as
  // "12.500".
  if (fromSeconds > 0) arguments.insert(arguments.end(), {"-ss", from});
  arguments.insert(arguments.end(), {"-i", music, "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-af", delay, "-c:a",
                                     "aac", "-b:a", "192k", "-shortest", "-movflags", "+faststart", "-f", "mp4", out});
  pid_t process = Spawn(arguments, -1, -1);
  if (process < 0 || !Succeeded(process)) {
    error = "ffmpeg could not add the music to the video";
    return false;
  }
  return true;
}
