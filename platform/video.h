// Video export through the ffmpeg program. A VideoEncoder pipes frames in the display's colours to an ffmpeg
// process that encodes them as H.264 (yuv420p, CRF 12: the show's 320 x 240 scenes become 2 x 2
// pixel blocks that line up with the chroma blocks, so flat palette colours stay clean, and the
// file plays in ordinary players). vid_Mux then adds the music, delayed to the moment it started
// in the show. ffmpeg runs without a shell: paths are arguments, never command text. Failures
// come back as a message; nothing here prints or exits. Writing to an encoder that has died raises
// SIGPIPE: the command that encodes ignores it for as long as it writes.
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

  // Scales the frame (nearest neighbour) to the video size, expands it through its palette and
  // sends it; false when the encoder has gone away.
  bool Write(const rec_Frame& frame);
  // Ends the stream and waits for ffmpeg; false with error set when it failed.
  bool Finish(std::string& error);

 private:
  VideoEncoder() = default;
  int32_t width_ = 0, height_ = 0;
  int pipe_ = -1;
  pid_t process_ = -1;
  struct FreeBitmap {
    void operator()(Bitmap* bitmap) const { bmp_Destroy(bitmap); }
  };
  std::unique_ptr<Bitmap, FreeBitmap> scaled_;  // the frame at the video's size
  std::vector<uint32_t> colours_;               // 0x00RRGGBB words: bytes B, G, R, 0 ("bgr0")
};

// Writes `out` from the video at `video` and the music at `music` delayed by delayMs, cut to the
// video's length or padded with silence to it; false with error set on failure. The music is taken
// from fromSeconds into its file on.
bool vid_Mux(const std::string& video, const std::string& music, double delayMs, const std::string& out,
             std::string& error, double fromSeconds = 0);

// Whether the ffmpeg program can be started.
bool vid_HaveEncoder();
