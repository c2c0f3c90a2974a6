// The synthesizer's instruments. A Note names a voice, when it starts and how long it is held (in
// seconds of music), its pitch (a MIDI note number), loudness, place in the stereo field and tone;
// voice_Render plays it into the mix buses: the dry bus and the sends to the reverb and the echo.
// Every voice is a small formula over time, noise from a seed derived from the note, so the same
// notes always give the same samples.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum class Voice : uint8_t {
  Kick,
  Snare,
  Clap,
  HatClosed,
  HatOpen,
  Shaker,
  Rim,
  Crash,
  Tom,
  Bass,
  Pad,
  Pluck,
  Lead,
  Piano,
  Bell,
  Whistle,
  Riser,
  Boom,
  Crackle,
  Drone,
  Count
};

struct Note {
  Voice voice = Voice::Kick;
  double start = 0;     // seconds from the start of the music
  double length = 0;    // seconds the note is held; the voice may ring on after it
  double pitch = 60;    // MIDI note number (60 is middle C)
  double velocity = 1;  // 0..1
  double pan = 0;       // -1 left .. 1 right
  double glide = 0;     // semitones the pitch starts away from `pitch` and slides in from
  double bright = 0.5;  // tone colour 0..1: filter opening, modulation depth
};

// Stereo sample buffer.
struct Track {
  std::vector<float> left, right;
  explicit Track(size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
  size_t frames() const { return left.size(); }
};

// What the voices play into: the dry signal and the sends to the shared effects.
struct Buses {
  Track dry, reverb, echo;
  explicit Buses(size_t frames) : dry(frames), reverb(frames), echo(frames) {}
};

// Plays one note into the buses, starting `origin` seconds before the buses' first frame (notes
// that fall outside are cut). seed distinguishes notes whose noise should differ.
void voice_Render(const Note& note, Buses& buses, double origin, uint32_t seed);

// The voice's name, for listings.
std::string_view voice_Name(Voice voice);
