#include "tools/music/render.h"

#include <algorithm>
#include <cmath>

#include "tools/music/dsp.h"

namespace {

constexpr double kEchoSeconds = 0.363;  // a dotted eighth at 124 beats a minute
constexpr float kEchoFeedback = 0.38f;
constexpr float kEchoReturn = 0.55f;
constexpr float kReverbReturn = 1.0f;
constexpr double kLimiterRelease = 0.08;  // seconds for the gain to recover
constexpr size_t kLookahead = 88;          // frames (2 ms) the limiter sees ahead
constexpr double kLoudness = -15;          // dB of full scale: the whole piece's RMS level

size_t Frames(double seconds) { return size_t(std::max(0.0, seconds) * dsp_Rate + 0.5); }

void RenderNotes(const std::vector<Note>& notes, Buses& buses, double origin, uint32_t firstSeed) {
  uint32_t seed = firstSeed;
  for (const Note& note : notes) voice_Render(note, buses, origin, ++seed);
}

// Music time that the stopped part has reached at output time t: until the stop it runs as
// usual, then its rate falls linearly, rate = 1 - perSecond * (t - start).
double StoppedTime(const TapeStop& stop, double t) {
  if (t <= stop.start) return t;
  double u = t - stop.start;
  return stop.start + u - stop.perSecond * u * u / 2;
}

double StopGain(const TapeStop& stop, double t) {
  if (t <= stop.start) return 1;
  double rate = std::max(0.0, 1 - stop.perSecond * (t - stop.start));
  return std::sqrt(rate) * dsp_Edges(t - stop.start, stop.end - stop.start, 0.03);
}

float Sample(const std::vector<float>& samples, double at) {
  auto i = size_t(at);
  if (i + 1 >= samples.size()) return 0;
  double f = at - double(i);
  return float(samples[i] * (1 - f) + samples[i + 1] * f);
}

// The stopped part, played through the tape stop into the main buses up to the stop's end.
void RenderStopped(const Score& score, Buses& buses) {
  if (score.stopped.empty()) return;
  double origin = score.stopped.front().start;
  for (const Note& note : score.stopped) origin = std::min(origin, note.start);
  double reach = StoppedTime(score.stop, score.stop.end) + 0.1;
  Buses part(Frames(reach - origin));
  RenderNotes(score.stopped, part, origin, 1u << 20);
  Track* from[3] = {&part.dry, &part.reverb, &part.echo};
  Track* to[3] = {&buses.dry, &buses.reverb, &buses.echo};
  size_t first = Frames(origin), last = std::min(Frames(score.stop.end), buses.dry.frames());
  for (size_t i = first; i < last; i++) {
    double t = double(i) / dsp_Rate;
    double at = (StoppedTime(score.stop, t) - origin) * dsp_Rate;
    auto gain = float(StopGain(score.stop, t));
    for (int b = 0; b < 3; b++) {
      to[b]->left[i] += Sample(from[b]->left, at) * gain;
      to[b]->right[i] += Sample(from[b]->right, at) * gain;
    }
  }
}

// Ping-pong echo: the left repeat feeds the right and back, darker on every pass.
void AddEcho(const Track& send, Track& dry, Track& reverbSend) {
  DelayLine left(Frames(kEchoSeconds)), right(Frames(kEchoSeconds));
  Filter darkL, darkR;
  darkL.Set(3200, 0.7);
  darkR.Set(3200, 0.7);
  for (size_t i = 0; i < send.frames(); i++) {
    float outL = left.Out(), outR = right.Out();
    left.In(float(darkL.Low(0.5 * (send.left[i] + send.right[i]) + outR * kEchoFeedback)));
    right.In(float(darkR.Low(outL * kEchoFeedback)));
    dry.left[i] += outL * kEchoReturn;
    dry.right[i] += outR * kEchoReturn;
    reverbSend.left[i] += outL * 0.3f;
    reverbSend.right[i] += outR * 0.3f;
  }
}

// Rumble filter, then a look-ahead peak limiter at `ceiling`.
void Master(Track& mix, double ceiling) {
  Filter rumble[2];
  rumble[0].Set(28, 0.7);
  rumble[1].Set(28, 0.7);
  std::vector<float> need(mix.frames());
  for (size_t i = 0; i < mix.frames(); i++) {
    mix.left[i] = float(rumble[0].High(mix.left[i]));
    mix.right[i] = float(rumble[1].High(mix.right[i]));
    float peak = std::max(std::fabs(mix.left[i]), std::fabs(mix.right[i]));
    need[i] = peak > ceiling ? float(ceiling / peak) : 1.0f;
  }
  double release = 1 - dsp_Exp(-1.0 / (kLimiterRelease * dsp_Rate));
  double gain = 1;
  // The gain each frame needs: where a peak needs less than 1, the gain ramps down to it over the
  // frames before, so the limiter never jumps.
  std::vector<float> ahead(need.begin(), need.end());
  for (size_t i = 0; i < need.size(); i++) {
    if (need[i] >= 1) continue;
    for (size_t k = i >= kLookahead ? i - kLookahead : 0; k < i; k++) {
      float ramp = need[i] + (1 - need[i]) * float(i - k) / float(kLookahead);
      ahead[k] = std::min(ahead[k], ramp);
    }
  }
  for (size_t i = 0; i < mix.frames(); i++) {
    gain = ahead[i] < gain ? ahead[i] : gain + (ahead[i] - gain) * release;
    mix.left[i] = float(std::clamp(mix.left[i] * gain, -ceiling, ceiling));
    mix.right[i] = float(std::clamp(mix.right[i] * gain, -ceiling, ceiling));
  }
}

}  // namespace

Track render_Mix(const Score& score) {
  Buses buses(Frames(score.length));
  RenderNotes(score.notes, buses, 0, 0);
  RenderStopped(score, buses);
  AddEcho(buses.echo, buses.dry, buses.reverb);
  Reverb reverb(0.86, 0.35);
  Track wet(buses.dry.frames());
  reverb.Process(buses.reverb.left.data(), buses.reverb.right.data(), wet.left.data(), wet.right.data(), wet.frames());
  Track& mix = buses.dry;
  for (size_t i = 0; i < mix.frames(); i++) {
    mix.left[i] += wet.left[i] * kReverbReturn;
    mix.right[i] += wet.right[i] * kReverbReturn;
  }
  return std::move(buses.dry);
}

double render_Rms(const Track& track) {
  double energy = 0;
  for (size_t i = 0; i < track.frames(); i++)
    energy += double(track.left[i]) * track.left[i] + double(track.right[i]) * track.right[i];
  return std::sqrt(energy / double(2 * std::max<size_t>(track.frames(), 1)));
}

// Levels the piece so that its loud passages sit just under the limiter, then limits the peaks.
void render_Master(Track& mix) {
  double rms = render_Rms(mix);
  auto gain = float(rms > 0 ? dsp_Db(kLoudness) / rms : 1);
  for (size_t i = 0; i < mix.frames(); i++) mix.left[i] *= gain, mix.right[i] *= gain;
  Master(mix, render_Peak);
}

Track render_Score(const Score& score) {
  Track mix = render_Mix(score);
  render_Master(mix);
  return mix;
}
