/*
 * Drives LAME through one encode of a track: settings, chunked encoding, flush, then the tag frame
 * patched into the start of the output. The unique_ptr closes the encoder handle on every return
 * path. Every failure returns an empty vector with error set, which callers take as the sign of
 * failure.
 */
#include "tools/music/encode.h"

#include <lame/lame.h>

#include <algorithm>
#include <memory>

#include "tools/music/dsp.h"

namespace {

constexpr int kChunk = 8192;  // frames handed to the encoder at a time
constexpr int kQuality = 3;   // LAME's 0 (best, slowest) .. 9 (worst, fastest)

struct Closer {
  void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

}  // namespace

std::vector<unsigned char> mp3_Encode(const Track& track, int kilobitsPerSecond, std::string& error) {
  std::unique_ptr<lame_global_flags, Closer> lame(lame_init());
  if (!lame) return error = "can't start the MP3 encoder", std::vector<unsigned char>{};
  lame_global_flags* gf = lame.get();
  lame_set_in_samplerate(gf, dsp_Rate);
  lame_set_out_samplerate(gf, dsp_Rate);
  lame_set_num_channels(gf, 2);
  lame_set_mode(gf, JOINT_STEREO);
  lame_set_VBR(gf, vbr_off);
  lame_set_brate(gf, kilobitsPerSecond);
  lame_set_quality(gf, kQuality);
  lame_set_bWriteVbrTag(gf, 1);
  lame_set_write_id3tag_automatic(gf, 0);
  if (lame_init_params(gf) < 0) return error = "the MP3 encoder refused its settings", std::vector<unsigned char>{};

  std::vector<unsigned char> mp3;
  // Room for one chunk's output, sized by LAME's documented worst case: 1.25 times the samples
  // plus 7200 bytes.
  std::vector<unsigned char> buffer(size_t(kChunk * 5 / 4 + 7200));
  for (size_t at = 0; at < track.frames(); at += kChunk) {
    // The last chunk is shorter: a 10000-frame track is encoded as 8192 frames, then 1808.
    int frames = int(std::min<size_t>(kChunk, track.frames() - at));
    int bytes = lame_encode_buffer_ieee_float(gf, track.left.data() + at, track.right.data() + at, frames,
                                              buffer.data(), int(buffer.size()));
    if (bytes < 0) return error = "the MP3 encoder failed", std::vector<unsigned char>{};
    mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + bytes);
  }
  int bytes = lame_encode_flush(gf, buffer.data(), int(buffer.size()));
  if (bytes < 0) return error = "the MP3 encoder failed", std::vector<unsigned char>{};
  mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + bytes);

  // The encoder left room for the tag in the first frame; put the finished tag there.
  size_t tag = lame_get_lametag_frame(gf, buffer.data(), buffer.size());
  // The tag overwrites the first bytes of the stream, so it can be no longer than what was
  // encoded, nor than the buffer that received it.
  if (tag > buffer.size() || tag > mp3.size()) return error = "the MP3 tag did not fit", std::vector<unsigned char>{};
  std::copy(buffer.begin(), buffer.begin() + long(tag), mp3.begin());
  return mp3;
}
