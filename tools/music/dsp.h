// Sound building blocks for the show's synthesizer: a seeded noise source, band-limited
// oscillators, a state-variable filter, envelopes, delay lines and a small stereo reverb.
// Samples are floats around -1..1 at dsp_Rate frames a second; times are in seconds, frequencies
// in hertz. Everything is deterministic: noise comes from fixed seeds, never from the clock, and
// the transcendental functions are the portable series of tools/pmath.h rather than the C
// library's, so every sample is the same on every x86-64 machine.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/pmath.h"

inline constexpr int dsp_Rate = 44100;
inline constexpr double dsp_Pi = pmath_Pi;

inline double dsp_Sin(double x) { return pmath_Sin(x); }
inline double dsp_Cos(double x) { return pmath_Cos(x); }
inline double dsp_Tan(double x) { return pmath_Tan(x); }
inline double dsp_Exp(double x) { return pmath_Exp(x); }
inline double dsp_Exp2(double x) { return pmath_Exp2(x); }
inline double dsp_Tanh(double x) { return pmath_Tanh(x); }

// Frequency of a MIDI note number (69 is A4 = 440 Hz); fractional notes bend between semitones.
inline double dsp_NoteHz(double note) { return 440.0 * dsp_Exp2((note - 69.0) / 12.0); }

// Gain of a level in decibels.
inline double dsp_Db(double db) { return dsp_Exp(db / 20.0 * 2.302585092994046); }

// xorshift32: a fast noise source whose sequence depends only on its seed.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  float White() { return float(int32_t(Next())) * (1.0f / 2147483648.0f); }  // -1..1
  float Unit() { return float(Next() >> 8) * (1.0f / 16777216.0f); }          // 0..1

 private:
  uint32_t state_;
};

// Phase accumulator with the polyBLEP correction at the discontinuities, so that saw and square
// waves stay free of audible aliasing in the range the show uses.
class Oscillator {
 public:
  void SetHz(double hz) { step_ = hz / dsp_Rate; }
  void SetPhase(double phase) { phase_ = phase - std::floor(phase); }
  double Sine() { return Advance(dsp_Sin(2 * dsp_Pi * phase_)); }
  double Saw() { return Advance(2 * phase_ - 1 - Blep(phase_)); }
  double Square(double width = 0.5) {
    double shifted = phase_ + (1 - width);
    shifted -= std::floor(shifted);
    return Advance((phase_ < width ? 1.0 : -1.0) + Blep(phase_) - Blep(shifted));
  }
  double Triangle() {
    double t = phase_ < 0.5 ? 4 * phase_ - 1 : 3 - 4 * phase_;
    return Advance(t);
  }

 private:
  double Advance(double value) {
    phase_ += step_;
    phase_ -= std::floor(phase_);
    return value;
  }
  double Blep(double t) const {
    if (step_ <= 0) return 0;
    if (t < step_) {
      t /= step_;
      return t + t - t * t - 1;
    }
    if (t > 1 - step_) {
      t = (t - 1) / step_;
      return t * t + t + t + 1;
    }
    return 0;
  }
  double phase_ = 0, step_ = 0;
};

// Topology-preserving state-variable filter (one of Zavalishin's forms): low, band and high pass
// outputs from one update; cutoff in hertz, resonance as Q.
class Filter {
 public:
  void Set(double cutoff, double q) {
    cutoff = std::fmin(std::fmax(cutoff, 10.0), dsp_Rate * 0.45);
    g_ = dsp_Tan(dsp_Pi * cutoff / dsp_Rate);
    k_ = 1.0 / q;
    a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
  }
  void Run(double x) {
    double v3 = x - ic2_;
    double v1 = a1_ * ic1_ + g_ * a1_ * v3;
    double v2 = ic2_ + g_ * v1;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    low = v2;
    band = v1;
    high = x - k_ * v1 - v2;
  }
  double Low(double x) { return Run(x), low; }
  double Band(double x) { return Run(x), band; }
  double High(double x) { return Run(x), high; }

  double low = 0, band = 0, high = 0;

 private:
  double g_ = 0, k_ = 1, a1_ = 0, ic1_ = 0, ic2_ = 0;
};

// Attack, decay, sustain level, release.
struct Adsr {
  double attack = 0.005, decay = 0.1, sustain = 1, release = 0.05;
  double Length(double held) const { return held + release; }
};

// An exponential fall from 1 with time constant `tau` seconds, one frame per Next().
class Decay {
 public:
  explicit Decay(double tau) : factor_(dsp_Exp(-1.0 / (tau * dsp_Rate))) {}
  double Next() {
    double value = value_;
    value_ *= factor_;
    return value;
  }

 private:
  double value_ = 1, factor_;
};

// The level of an Adsr note held for `held` seconds, one frame per Next(): linear attack,
// exponential decay to the sustain level, linear release from wherever the level stood.
class Envelope {
 public:
  Envelope(const Adsr& shape, double held)
      : shape_(shape), decay_(shape.decay), attackFrames_(shape.attack * dsp_Rate), heldFrames_(held * dsp_Rate) {}
  double Next() {
    double frame = frame_++;
    if (frame < heldFrames_) {
      level_ = frame < attackFrames_ ? frame / attackFrames_ : shape_.sustain + (1 - shape_.sustain) * decay_.Next();
      return level_;
    }
    double r = (frame - heldFrames_) / (shape_.release * dsp_Rate);
    return r >= 1 ? 0 : level_ * (1 - r);
  }

 private:
  Adsr shape_;
  Decay decay_;
  double attackFrames_, heldFrames_;
  double frame_ = 0, level_ = 0;
};

// Linear fade of the first and last moments of a sound, so that nothing starts or ends with a click.
inline double dsp_Edges(double t, double length, double fade = 0.003) {
  double in = t < fade ? t / fade : 1;
  double out = length - t < fade ? (length - t) / fade : 1;
  return in < out ? in : out;
}

// A delay line of a fixed number of frames.
class DelayLine {
 public:
  explicit DelayLine(size_t frames) : buffer_(frames, 0.0f) {}
  float Out() const { return buffer_[pos_]; }
  void In(float x) {
    buffer_[pos_] = x;
    if (++pos_ == buffer_.size()) pos_ = 0;
  }

 private:
  std::vector<float> buffer_;
  size_t pos_ = 0;
};

// A plate-like reverb after the Schroeder-Moorer design: eight damped feedback combs in parallel
// and four all-passes in series per channel, the right channel's delays a little longer than the
// left's for width.
class Reverb {
 public:
  explicit Reverb(double size = 0.84, double damping = 0.3);
  // Adds the reverberated input to the outputs.
  void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, size_t frames);

 private:
  struct Comb {
    DelayLine line;
    float store = 0;
  };
  std::vector<Comb> combs_[2];
  std::vector<DelayLine> allpasses_[2];
  float feedback_, damp_;
};
