// Video export through the ffmpeg program. A VideoEncoder pipes raw RGB frames to an ffmpeg
// process that encodes them as H.264 (yuv420p, CRF 12: the show's 320 x 240 scenes become 2 x 2
// pixel blocks that line up with the chroma blocks, so flat palette colours stay clean, and the
// file plays in ordinary players). vid_Mux then adds the music, delayed to the moment it started
// in the show. ffmpeg runs without a shell: paths are arguments, never command text. Failures
// come back as a message; nothing here prints or exits.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/recorder.h"

class VideoEncoder {
 public:
  // Starts ffmpeg writing width x height frames at fps to path; null with error set on failure.
  static std::unique_ptr<VideoEncoder> Start(const std::string& path, int32_t width, int32_t height, double fps,
                                             std::string& error);
  ~VideoEncoder();

  // Expands the frame through its palette, scales it (nearest neighbour) to the video size and
  // sends it; false when the encoder has gone away.
  bool Write(const rec_Frame& frame);
  // Ends the stream and waits for ffmpeg; false with error set when it failed.
  bool Finish(std::string& error);

 private:
  VideoEncoder() = default;
  int32_t width_ = 0, height_ = 0;
  int pipe_ = -1;
  pid_t process_ = -1;
  std::vector<uint8_t> rgb_;
};

// Writes `out` from the video at `video` and the music at `music` delayed by delayMs, cut to the
// video's length; false with error set on failure.
bool vid_Mux(const std::string& video, const std::string& music, double delayMs, const std::string& out,
             std::string& error);

// Whether the ffmpeg program can be started.
bool vid_HaveEncoder();
