/*
 * Builds and runs the stereo reverb: each channel owns eight comb filters and four all-passes, and
 * the right channel's delays are kSpread frames longer. Process feeds both channels the same mono
 * mix of the input and adds each channel's wet signal to its output.
 */
#include "tools/music/dsp.h"

#include <array>

namespace {

// Mutually prime delays in frames at 44.1 kHz (Jezar's Freeverb tuning, public domain).
constexpr std::array<int, 8> kCombFrames = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> kAllpassFrames = {556, 441, 341, 225};
constexpr int kSpread = 23;  // extra frames of the right channel
constexpr float kInputGain = 0.015f;
constexpr float kAllpassFeedback = 0.5f;

}  // namespace

Reverb::Reverb(double size, double damping)
    : feedback_(float(size * 0.28 + 0.7)), damp_(float(damping * 0.4)) {
  for (int side = 0; side < 2; side++) {
    for (int frames : kCombFrames) combs_[side].push_back({DelayLine(size_t(frames + side * kSpread))});
    for (int frames : kAllpassFrames) allpasses_[side].emplace_back(size_t(frames + side * kSpread));
  }
}

void Reverb::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, size_t frames) {
  const float* in[2] = {inLeft, inRight};
  float* out[2] = {outLeft, outRight};
  for (int side = 0; side < 2; side++) {
    for (size_t i = 0; i < frames; i++) {
      float x = (in[0][i] + in[1][i]) * kInputGain;
      float sum = 0;
      for (Comb& comb : combs_[side]) {
        float y = comb.line.Out();
        // A one-pole low-pass inside the feedback loop, so high frequencies die faster on each
        // pass.
        comb.store = y * (1 - damp_) + comb.store * damp_;
        comb.line.In(x + comb.store * feedback_);
        sum += y;
      }
      for (DelayLine& allpass : allpasses_[side]) {
        float delayed = allpass.Out();
        allpass.In(sum + delayed * kAllpassFeedback);
        sum = delayed - sum;
      }
      out[side][i] += sum;
    }
  }
}
