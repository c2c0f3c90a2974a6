/*
 * Synthesizes single notes of the score and mixes them into the buses. voice_Render looks up the
 * note's voice in kVoices, calls that row's render function with the note and a Noise seeded from
 * the caller's seed, and gets back a Sound sized for that one note. FadeTail then ramps the last
 * 10 ms to silence, and AddInto adds the sound, panned and scaled, into the dry bus and into the
 * reverb and echo buses where the row sends to them.
 */
#include "tools/music/voices.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/music/dsp.h"

// Contents: drums (kick .. tom), tonal voices (bass .. whistle), effects voices (riser .. drone),
// the voice table, voice_Render.

namespace {

// The samples of one note, before it is placed in the mix.
struct Sound {
  std::vector<float> left, right;
  bool stereo = false;
  explicit Sound(double seconds, bool twoSides = false)
      : left(size_t(std::max(seconds, 0.0) * dsp_Rate) + 1, 0.0f), stereo(twoSides) {
    if (stereo) right.assign(left.size(), 0.0f);
  }
  size_t frames() const { return left.size(); }
};

double TimeOf(size_t frame) { return double(frame) / dsp_Rate; }

// ---- drums ----------------------------------------------------------------------------------

Sound Kick(const Note&, Noise& noise) {
  Sound s(0.55);
  double phase = 0;
  Filter click;
  click.Set(3500, 0.7);
  Decay sweep(0.028), slow(0.18), fall(0.3), snap(0.003);
  for (size_t i = 0; i < s.frames(); i++) {
    // The frequency is 46 Hz plus 130 Hz and 25 Hz scaled by two Decay outputs; accumulating phase
    // keeps the wave continuous while the frequency changes.
    double hz = 46 + 130 * sweep.Next() + 25 * slow.Next();
    phase += hz / dsp_Rate;
    double body = dsp_Sin(2 * dsp_Pi * phase) * fall.Next();
    double tick = click.Low(noise.White()) * snap.Next() * 0.6;
    // Dividing by tanh(1.7) keeps a body of ±1 at ±1 while the saturation rounds the peaks.
    s.left[i] = float(dsp_Tanh(1.7 * body) / dsp_Tanh(1.7) + tick);
  }
  return s;
}

Sound Snare(const Note& n, Noise& noise) {
  Sound s(0.4);
  Filter band, high;
  // The band centre rises with brightness, from 2200 Hz at 0 to 4000 Hz at 1.
  band.Set(2200 + 1800 * n.bright, 0.6);
  high.Set(600, 0.7);
  Decay toneFall(0.055), hissFall(0.13);
  for (size_t i = 0; i < s.frames(); i++) {
    double t = TimeOf(i);
    double tone = (0.65 * dsp_Sin(2 * dsp_Pi * 190 * t) + 0.35 * dsp_Sin(2 * dsp_Pi * 325 * t)) * toneFall.Next();
    double hiss = high.High(band.Band(noise.White()) * 2.2) * hissFall.Next();
    s.left[i] = float(0.55 * tone + 0.85 * hiss);
  }
  return s;
}

Sound Clap(const Note&, Noise& noise) {
  Sound s(0.4);
  Filter band;
  band.Set(1150, 1.4);
  for (size_t i = 0; i < s.frames(); i++) {
    double t = TimeOf(i), env = 0;
    // Three bursts 11 ms apart, each with a 6 ms time constant, make the flutter; from 22 ms a
    // tail at 0.7 with a 0.12 s time constant follows.
    for (int k = 0; k < 3; k++)
      if (t >= 0.011 * k) env += dsp_Exp(-(t - 0.011 * k) / 0.006);
    if (t >= 0.022) env += 0.7 * dsp_Exp(-(t - 0.022) / 0.12);
    s.left[i] = float(band.Band(noise.White()) * env * 2.2);
  }
  return s;
}

// Six square waves at unrelated frequencies, the metallic core of hats and cymbals.
struct Metal {
  std::array<Oscillator, 6> partials;
  explicit Metal(double scale) {
    constexpr std::array<double, 6> kHz = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    // Every partial scales together: a hat at bright 0 uses 1.9 times these frequencies, a crash
    // 3.1 on the left and 3.23 on the right.
    for (size_t k = 0; k < partials.size(); k++) partials[k].SetHz(kHz[k] * scale);
  }
  double Next() {
    double sum = 0;
    for (Oscillator& o : partials) sum += o.Square();
    return sum / 6;
  }
};

Sound Hat(const Note& n, Noise& noise, double decay, double seconds) {
  Sound s(seconds);
  Metal metal(1.9 + n.bright);
  Filter hp1, hp2;
  // Two high-passes in series at one cutoff give a steeper slope than one alone.
  hp1.Set(7200, 0.7);
  hp2.Set(7200, 0.7);
  Decay fall(decay);
  for (size_t i = 0; i < s.frames(); i++) {
    double t = TimeOf(i);
    double x = 0.55 * metal.Next() + 0.6 * noise.White();
    s.left[i] = float(hp2.High(hp1.High(x)) * fall.Next() * dsp_Edges(t, seconds, 0.0005) * 1.6);
  }
  return s;
}

Sound HatClosed(const Note& n, Noise& noise) { return Hat(n, noise, 0.032, 0.2); }
Sound HatOpen(const Note& n, Noise& noise) { return Hat(n, noise, 0.24, 0.9); }

Sound Shaker(const Note&, Noise& noise) {
  Sound s(0.16);
  Filter band;
  band.Set(6500, 1.2);
  Decay fall(0.045);
  for (size_t i = 0; i < s.frames(); i++) {
    double t = TimeOf(i);
    // A linear rise over the first 12 ms softens the attack, so at 6 ms the level is half the
    // Decay output.
    double env = std::min(1.0, t / 0.012) * fall.Next();
    s.left[i] = float(band.Band(noise.White()) * env * 1.4);
  }
  return s;
}

Sound Rim(const Note&, Noise& noise) {
  Sound s(0.08);
  Filter band;
  band.Set(2500, 3);
  for (size_t i = 0; i < s.frames(); i++) {
    double t = TimeOf(i);
    double tone = dsp_Sin(2 * dsp_Pi * 1720 * t) * 0.6 + dsp_Sin(2 * dsp_Pi * 820 * t) * 0.4;
    // With a 12 ms time constant the level falls to 1/e, about 0.37, after 12 ms.
    s.left[i] = float((tone + band.Band(noise.White())) * dsp_Exp(-t / 0.012));
  }
  return s;
}

Sound Crash(const Note& n, Noise& noise) {
  double seconds = 2.8 + 1.5 * n.bright;
  Sound s(seconds, true);
  for (int side = 0; side < 2; side++) {
    // Each side gets its own Metal and draws fresh samples from the shared noise, so the channels
    // differ and the crash sounds wide.
    Metal metal(3.1 + side * 0.13);
    Filter hp, lp;
    hp.Set(3800, 0.7);
    lp.Set(12000, 0.7);
    std::vector<float>& out = side ? s.right : s.left;
    Decay fast(0.12), slow(0.8 + 0.6 * n.bright);
    for (size_t i = 0; i < s.frames(); i++) {
      double t = TimeOf(i);
      double env = std::min(1.0, t / 0.002) * (0.55 * fast.Next() + 0.45 * slow.Next());
      double x = 0.5 * metal.Next() + 0.8 * noise.White();
      out[i] = float(lp.Low(hp.High(x)) * env * dsp_Edges(t, seconds, 0.05));
    }
  }
  return s;
}

Sound Tom(const Note& n, Noise& noise) {
  Sound s(0.6);
  double hz = dsp_NoteHz(n.pitch), phase = 0;
  Filter lp;
  lp.Set(hz * 6, 0.7);
  Decay sweep(0.035), fall(0.26), snap(0.03);
  for (size_t i = 0; i < s.frames(); i++) {
    // The sweep raises the frequency by 0.7 times its output, giving the falling pitch of a struck
    // drum.
    phase += hz * (1 + 0.7 * sweep.Next()) / dsp_Rate;
    double body = dsp_Sin(2 * dsp_Pi * phase) * fall.Next();
    s.left[i] = float(body + lp.Low(noise.White()) * 0.25 * snap.Next());
  }
  return s;
}

// ---- tonal voices ---------------------------------------------------------------------------

// Pitch of a gliding note at time t: starts `glide` semitones away and settles within ~0.1 s.
double GlidingHz(const Note& n, double t, double settle = 0.045) {
  // Example: glide -12 with the default settle starts 12 semitones down and is about 4.4 down
  // after 45 ms.
  return dsp_NoteHz(n.pitch + n.glide * dsp_Exp(-t / settle));
}

Sound Bass(const Note& n, Noise&) {
  Adsr shape{0.004, 0.22, 0.65, 0.06};
  Sound s(shape.Length(n.length));
  Envelope env(shape, n.length);
  Oscillator saw, sub;
  Filter lp;
  Decay sweep(0.11);
  double hz = dsp_NoteHz(n.pitch);
  saw.SetHz(hz);
  sub.SetHz(hz);
  for (size_t i = 0; i < s.frames(); i++) {
    double t = TimeOf(i);
    double opening = sweep.Next();
    // Frequency and filter are recomputed only every eighth frame, each setting held for 8 frames,
    // sparing a coefficient update per frame.
    if (i % 8 == 0) {
      if (n.glide != 0) hz = GlidingHz(n, t), saw.SetHz(hz), sub.SetHz(hz);
      // Example: at 55 Hz and bright 0.5 the cutoff is 82.5 Hz plus 1600 Hz times the sweep.
      lp.Set(hz * 1.5 + (300 + 2600 * n.bright) * opening, 1.3);
    }
    double x = 0.55 * lp.Low(saw.Saw()) + 0.6 * sub.Sine();
    s.left[i] = float(x * env.Next());
  }
  return s;
}

Sound Pad(const Note& n, Noise&) {
  Adsr shape{0.45, 1.2, 0.8, 1.1};
  Sound s(shape.Length(n.length), true);
  Envelope env(shape, n.length);
  constexpr std::array<double, 4> kCents = {-12, -4, 5, 11};
  std::array<Oscillator, 4> saws;
  Filter lp[2];
  double hz = dsp_NoteHz(n.pitch);
  for (size_t k = 0; k < saws.size(); k++) {
    // Detune in cents: -12 cents is a ratio of 2^(-0.01), about 0.9931.
    saws[k].SetHz(hz * dsp_Exp2(kCents[k] / 1200));
    saws[k].SetPhase(0.23 * double(k) + n.pitch * 0.071);
  }
  for (size_t i = 0; i < s.frames(); i++) {
    double t = TimeOf(i);
    // The wobble follows t plus the note's start, so successive pad notes share one 0.17 Hz sweep
    // instead of each restarting it.
    double cutoff = 500 + 2600 * n.bright + 350 * dsp_Sin(2 * dsp_Pi * 0.17 * (t + n.start));
    if (i % 32 == 0) lp[0].Set(cutoff, 0.75), lp[1].Set(cutoff * 1.04, 0.75);
    // Saws 0 and 2 feed the left filter and 1 and 3 the right, spreading the detuning across the
    // stereo field.
    double a = saws[0].Saw() + 0.8 * saws[2].Saw(), b = saws[1].Saw() + 0.8 * saws[3].Saw();
    double level = env.Next() * 0.32;
    s.left[i] = float(lp[0].Low(a) * level);
    s.right[i] = float(lp[1].Low(b) * level);
  }
  return s;
}

// Karplus-Strong string: a noise burst circulating in a delay line one period long, averaged on
// every pass; a first-order all-pass supplies the fraction of a frame the period needs.
Sound Pluck(const Note& n, Noise& noise) {
  double ring = 0.35 + 2.5 * n.bright;
  double seconds = std::min(n.length + 0.08, ring * 1.5) + 0.01;
  Sound s(seconds);
  double period = dsp_Rate / dsp_NoteHz(n.pitch) - 0.5;  // the averaging adds half a frame
  auto whole = size_t(std::floor(period));
  double fraction = period - double(whole);
  // A fraction under 0.1 moves one frame into the all-pass, keeping its delay within 0.1..1.1
  // frames: a period of 100.05 becomes 99 whole frames and a fraction of 1.05.
  if (fraction < 0.1) whole--, fraction += 1;
  // Example: a fraction of 0.3 gives 0.7/1.3, about 0.54.
  double coefficient = (1 - fraction) / (1 + fraction);
  // Applied once per pass; after `ring` seconds there have been ring*rate/period passes, so the
  // total is exp(-6.9), about 0.001 or -60 dB.
  double loss = dsp_Exp(-6.9 * period / (ring * dsp_Rate));
  std::vector<double> line(whole, 0.0);
  Filter burst;
  burst.Set(1500 + 6000 * n.bright, 0.7);
  // The line starts full of low-passed noise as the excitation; brighter notes let more highs into
  // it.
  for (double& x : line) x = burst.Low(noise.White());
  size_t pos = 0;
  double previous = 0, apIn = 0, apOut = 0;
  for (size_t i = 0; i < s.frames(); i++) {
    double t = TimeOf(i);
    double current = line[pos];
    double averaged = 0.5 * (current + previous) * loss;
    previous = current;
    apOut = coefficient * (averaged - apOut) + apIn;
    apIn = averaged;
    line[pos] = apOut;
    if (++pos == whole) pos = 0;
    // Past the note's length the string is damped with a 25 ms time constant.
    double damp = t > n.length ? dsp_Exp(-(t - n.length) / 0.025) : 1.0;
    s.left[i] = float(current * damp * dsp_Edges(t, seconds, 0.002) * 0.9);
  }
  return s;
}

Sound Lead(const Note& n, Noise&) {
  Adsr shape{0.012, 0.35, 0.75, 0.16};
  Sound s(shape.Length(n.length));
  Envelope env(shape, n.length);
  Oscillator a, b, sub;
  Filter lp;
  Decay sweep(0.25);
  for (size_t i = 0; i < s.frames(); i++) {
    double t = TimeOf(i);
    double opening = sweep.Next();
    if (i % 8 == 0) {
      // Vibrato of 0.16 semitones at 5.2 Hz, absent for 0.25 s and at full depth from 0.55 s.
      double vibrato = 0.16 * std::min(1.0, std::max(0.0, (t - 0.25) / 0.3)) * dsp_Sin(2 * dsp_Pi * 5.2 * t);
      double hz = GlidingHz(n, t, 0.03) * dsp_Exp2(vibrato / 12);
      // The two oscillators sit 0.4% above and below the pitch; the sub plays an octave down.
      a.SetHz(hz * 1.004);
      b.SetHz(hz * 0.996);
      sub.SetHz(hz * 0.5);
      lp.Set(hz * (1.4 + 2.5 * n.bright) + 1800 * n.bright * opening, 1.4);
    }
    double x = 0.5 * a.Saw() + 0.5 * b.Square(0.42) + 0.25 * sub.Triangle();
    s.left[i] = float(lp.Low(x) * env.Next() * 0.7);
  }
  return s;
}

// Two-operator FM electric piano: the modulator at the carrier's frequency, its depth falling
// fast, plus a faint high "tine" partial at the attack.
Sound Piano(const Note& n, Noise&) {
  double hz = dsp_NoteHz(n.pitch);
  // Decay time halves every two octaves: 2.2 s at C4 (60), 1.1 s at C6 (84).
  double decay = 2.2 * dsp_Exp2(-(n.pitch - 60) / 24);
  double seconds = std::min(n.length, decay * 2.5) + 0.3;
  Sound s(seconds, true);
  double tremolo = 4.4;
  Decay soften(0.45), tineFall(0.012), fall(decay), damper(0.08);
  for (size_t i = 0; i < s.frames(); i++) {
    double t = TimeOf(i);
    double index = (0.6 + 2.2 * n.bright * n.velocity) * soften.Next() + 0.25;
    double mod = dsp_Sin(2 * dsp_Pi * hz * t);
    double tine = dsp_Sin(2 * dsp_Pi * hz * 14 * t) * tineFall.Next() * 0.6;
    double y = dsp_Sin(2 * dsp_Pi * hz * t + index * mod + tine);
    // damper.Next() is called only once t passes the note's length, so its sequence begins at
    // release.
    double amp = fall.Next() * (t > n.length ? damper.Next() : 1.0);
    y *= amp * dsp_Edges(t, seconds, 0.002) * 0.55;
    // Using t plus the note's start keeps overlapping notes panning together; the sides swing by
    // ±25%.
    double pan = 0.25 * dsp_Sin(2 * dsp_Pi * tremolo * (t + n.start));
    s.left[i] = float(y * (1 - pan));
    s.right[i] = float(y * (1 + pan));
  }
  return s;
}

// Music-box bell: FM with an inharmonic 3.5 ratio that fades into a nearly pure tone.
Sound Bell(const Note& n, Noise&) {
  double hz = dsp_NoteHz(n.pitch);
  double decay = 0.6 + 1.4 * n.bright;
  // Example: at bright 0 the decay is 0.6 s, so the sound lasts at most 2.1 s.
  double seconds = std::min(decay * 3.5, n.length + decay * 2.5) + 0.01;
  Sound s(seconds);
  Oscillator modulator, partial;
  modulator.SetHz(hz * 3.5);
  partial.SetHz(hz * 2.01);
  // The carrier phase is accumulated here because the modulator output is added to it each frame.
  double step = 2 * dsp_Pi * hz / dsp_Rate, phase = 0;
  Decay soften(0.18), partialFall(0.4), fall(decay);
  for (size_t i = 0; i < s.frames(); i++) {
    double t = TimeOf(i);
    double index = 1.8 * soften.Next();
    double y = dsp_Sin(phase + index * modulator.Sine());
    phase += step;
    y += 0.18 * partial.Sine() * partialFall.Next();
    s.left[i] = float(y * std::min(1.0, t / 0.002) * fall.Next() * dsp_Edges(t, seconds, 0.01) * 0.5);
  }
  return s;
}

// A steam whistle's tone: nearly a sine, some breath noise around it, sliding up into the pitch.
Sound Whistle(const Note& n, Noise& noise) {
  Adsr shape{0.07, 0.5, 0.8, 0.25};
  Sound s(shape.Length(n.length));
  Envelope env(shape, n.length);
  Oscillator tone;
  Filter breath;
  for (size_t i = 0; i < s.frames(); i++) {
    // The frequency is set every frame to follow the 0.12 s glide; the narrow breath band (Q 6)
    // centred on the pitch moves every 32 frames.
    double t = TimeOf(i), hz = GlidingHz(n, t, 0.12);
    tone.SetHz(hz);
    if (i % 32 == 0) breath.Set(hz, 6);
    double x = tone.Sine() + 0.12 * tone.Triangle() + 0.9 * breath.Band(noise.White());
    s.left[i] = float(x * env.Next() * 0.45);
  }
  return s;
}

// ---- effect voices --------------------------------------------------------------------------

// Noise through a band-pass that sweeps up over the note, growing louder: a build-up.
Sound Riser(const Note& n, Noise& noise) {
  Sound s(n.length, true);
  Filter band[2];
  for (size_t i = 0; i < s.frames(); i++) {
    // x runs from 0 to 1 over the note; the 0.01 floor avoids dividing by zero on a zero-length
    // note.
    double t = TimeOf(i), x = t / std::max(n.length, 0.01);
    if (i % 16 == 0) {
      // The centre rises exponentially, so halfway through it is 250 × 6 = 1.5 kHz.
      double hz = 250 * dsp_Exp(x * 3.58351893845611);  // 250 Hz to 9 kHz
      band[0].Set(hz, 2.5);
      band[1].Set(hz * 1.07, 2.5);
    }
    // The level grows with x squared, a quarter of its final value halfway through.
    double level = x * x * dsp_Edges(t, n.length, 0.01) * 1.5;
    s.left[i] = float(band[0].Band(noise.White()) * level);
    s.right[i] = float(band[1].Band(noise.White()) * level);
  }
  return s;
}

// A deep impact: a sine falling from a thump to a rumble.
Sound Boom(const Note& n, Noise& noise) {
  double seconds = 1.5 + 2.5 * n.bright;
  Sound s(seconds);
  double hz = dsp_NoteHz(n.pitch), phase = 0;
  Filter lp;
  lp.Set(400, 0.7);
  for (size_t i = 0; i < s.frames(); i++) {
    double t = TimeOf(i);
    // The frequency starts at 2.5 times the pitch, falls toward it with a 70 ms time constant, and
    // the whole tone also sinks by exp(-0.25 t).
    phase += hz * (1 + 1.5 * dsp_Exp(-t / 0.07)) * dsp_Exp(-t * 0.25) / dsp_Rate;
    double y = dsp_Sin(2 * dsp_Pi * phase) * std::min(1.0, t / 0.004) * dsp_Exp(-t / (0.5 + n.bright));
    y += lp.Low(noise.White()) * dsp_Exp(-t / 0.25) * 0.5;
    s.left[i] = float(dsp_Tanh(1.4 * y) * dsp_Edges(t, seconds, 0.05));
  }
  return s;
}

// An old film's sound: sparse clicks and pops over a faint hiss.
Sound Crackle(const Note& n, Noise& noise) {
  Sound s(n.length, true);
  Filter hiss[2], pop[2];
  for (int side = 0; side < 2; side++) {
    hiss[side].Set(3500, 0.7);
    pop[side].Set(2200, 0.9);
    std::vector<float>& out = side ? s.right : s.left;
    double click = 0;
    for (size_t i = 0; i < s.frames(); i++) {
      double t = TimeOf(i);
      // A click starts with probability 14/rate per frame, about 14 a second per side, with random
      // sign and a size from 0.2 to 1.
      if (noise.Unit() < 14.0 / dsp_Rate) click = (noise.Unit() < 0.5 ? -1 : 1) * (0.2 + 0.8 * noise.Unit());
      double x = pop[side].Low(click) * 2 + hiss[side].Low(noise.White()) * 0.06;
      // Each click shrinks to 55% per frame, so the low-pass turns it into a short pop.
      click *= 0.55;
      out[i] = float(x * dsp_Edges(t, n.length, 0.3));
    }
  }
  return s;
}

// A dark held tone: two detuned saws under a slowly breathing low-pass.
Sound Drone(const Note& n, Noise&) {
  Adsr shape{1.5, 2, 0.9, 2};
  Sound s(shape.Length(n.length), true);
  Envelope env(shape, n.length);
  Oscillator a, b;
  double hz = dsp_NoteHz(n.pitch);
  a.SetHz(hz * 0.997);
  b.SetHz(hz * 1.003);
  Filter lp[2];
  for (size_t i = 0; i < s.frames(); i++) {
    double t = TimeOf(i);
    if (i % 32 == 0) {
      // The cutoff breathes at 0.11 Hz between 180 Hz and 430 + 500 × bright Hz; the right filter
      // sits 10% higher.
      double cutoff = 180 + (250 + 500 * n.bright) * (0.5 + 0.5 * dsp_Sin(2 * dsp_Pi * 0.11 * t));
      lp[0].Set(cutoff, 1.8);
      lp[1].Set(cutoff * 1.1, 1.8);
    }
    double level = env.Next() * 0.5;
    double x = a.Saw(), y = b.Saw();
    s.left[i] = float(lp[0].Low(x + 0.5 * y) * level);
    s.right[i] = float(lp[1].Low(y + 0.5 * x) * level);
  }
  return s;
}

// ---- the voice table ------------------------------------------------------------------------

struct VoiceInfo {
  std::string_view name;
  Sound (*render)(const Note&, Noise&);
  float gain;    // level in the mix
  float reverb;  // send to the reverb
  float echo;    // send to the echo
};

// Rows are indexed by the value of Voice, so their order must follow the enum; the static_assert
// checks only the count.
constexpr std::array<VoiceInfo, size_t(Voice::Count)> kVoices = {{
    {"kick", Kick, 0.25f, 0.02f, 0.0f},
    {"snare", Snare, 0.86f, 0.22f, 0.0f},
    {"clap", Clap, 0.64f, 0.25f, 0.0f},
    {"hat", HatClosed, 0.53f, 0.05f, 0.0f},
    {"open hat", HatOpen, 0.44f, 0.08f, 0.0f},
    {"shaker", Shaker, 0.44f, 0.08f, 0.0f},
    {"rim", Rim, 0.8f, 0.15f, 0.1f},
    {"crash", Crash, 0.69f, 0.2f, 0.0f},
    {"tom", Tom, 0.35f, 0.2f, 0.0f},
    {"bass", Bass, 0.6f, 0.0f, 0.0f},
    {"pad", Pad, 0.27f, 0.35f, 0.0f},
    {"pluck", Pluck, 0.85f, 0.2f, 0.22f},
    {"lead", Lead, 0.29f, 0.22f, 0.3f},
    {"piano", Piano, 0.46f, 0.25f, 0.08f},
    {"bell", Bell, 0.26f, 0.3f, 0.25f},
    {"whistle", Whistle, 0.41f, 0.35f, 0.2f},
    {"riser", Riser, 0.43f, 0.3f, 0.0f},
    {"boom", Boom, 0.39f, 0.25f, 0.0f},
    {"crackle", Crackle, 1.46f, 0.0f, 0.0f},
    {"drone", Drone, 0.4f, 0.3f, 0.0f},
}};
static_assert(kVoices.size() == size_t(Voice::Count));

// Every sound ends at silence: a drum cut off mid-decay would click.
void FadeTail(Sound& sound) {
  constexpr size_t kFade = dsp_Rate / 100;  // 10 ms
  size_t frames = sound.frames(), fade = std::min(kFade, frames);
  // The last frame gets gain 0 and the gain rises linearly toward 1 going back; a sound shorter
  // than 10 ms is faded over its whole length.
  for (size_t i = 0; i < fade; i++) {
    auto gain = float(double(i) / double(fade));
    sound.left[frames - 1 - i] *= gain;
    if (sound.stereo) sound.right[frames - 1 - i] *= gain;
  }
}

void AddInto(Track& track, const Sound& sound, size_t first, size_t skip, double left, double right) {
  const std::vector<float>& l = sound.left;
  const std::vector<float>& r = sound.stereo ? sound.right : sound.left;
  // Mixing stops at the end of the sound or of the track, whichever comes first; samples are
  // added, so overlapping notes sum.
  size_t end = std::min(track.frames(), first + sound.frames() - skip);
  for (size_t i = first; i < end; i++) {
    track.left[i] += float(l[i - first + skip] * left);
    track.right[i] += float(r[i - first + skip] * right);
  }
}

}  // namespace

void voice_Render(const Note& note, Buses& buses, double origin, uint32_t seed) {
  const VoiceInfo& info = kVoices[size_t(note.voice)];
  Noise noise(seed * 2654435761u + 12345u);
  Sound sound = info.render(note, noise);
  FadeTail(sound);
  // Equal-power panning, unity in the middle.
  double angle = (std::clamp(note.pan, -1.0, 1.0) + 1) * dsp_Pi / 4;
  // Example: at pan 0 the angle is π/4, cos and sin are 0.707, and √2 brings both sides to gain
  // times velocity; hard left gives √2 times that on the left and nothing on the right.
  double level = info.gain * note.velocity * std::sqrt(2.0);
  double left = dsp_Cos(angle) * level, right = dsp_Sin(angle) * level;
  auto start = int64_t(std::llround((note.start - origin) * dsp_Rate));
  // A note starting before origin skips its first frames, so only the part after origin sounds.
  size_t skip = start < 0 ? size_t(-start) : 0;
  if (skip >= sound.frames()) return;
  size_t first = size_t(std::max<int64_t>(start, 0));
  // Nothing is mixed when the note ends before origin or starts after the dry bus ends.
  if (first >= buses.dry.frames()) return;
  AddInto(buses.dry, sound, first, skip, left, right);
  // Sends reuse the panned levels, scaled again by the row's send amount.
  if (info.reverb > 0) AddInto(buses.reverb, sound, first, skip, left * info.reverb, right * info.reverb);
  if (info.echo > 0) AddInto(buses.echo, sound, first, skip, left * info.echo, right * info.echo);
}

std::string_view voice_Name(Voice voice) { return kVoices[size_t(voice)].name; }
