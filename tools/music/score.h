// The show's music as a list of notes. The piece is cut into parts at the show's marks, the music
// positions where the show switches scenes or changes the speed of its clock, read from its show
// file (bytes of decoded 16-bit stereo at 44.1 kHz, 176,400 a second): every part starts on a downbeat at its mark and
// holds a whole number of beats, so its tempo follows from its length (about 124 beats a minute
// throughout). The flashes and bursts of the show fall on accents (cymbal, impact, stab or roll).
// When the show slows its ninth scene to a stop, the music slows with it: the notes of that part
// are kept apart and played through a tape stop.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/show_file.h"

#include "tools/music/voices.h"

// One stretch of the piece between two marks.
struct Part {
  std::string_view name;  // the scene it accompanies, or what happens in it ("break", "roll")
  double start = 0;       // seconds of music
  double end = 0;
  int beats = 0;          // 0: a free part without a beat grid
  double Bpm() const { return beats ? beats * 60.0 / (end - start) : 0; }
};

// The slowing of the ninth scene: from `start` the playback rate of the stopped notes falls by
// `per second` until `end`, where the next part takes over.
struct TapeStop {
  double start = 0, end = 0;
  double perSecond = 0.25;
};

struct Score {
  std::vector<Part> parts;
  std::vector<Note> notes;    // everything but the part that stops
  std::vector<Note> stopped;  // the notes that play through the tape stop (music time)
  TapeStop stop;
  std::vector<double> accents;  // seconds of music where the show's flashes, bursts and switches fall
  double length = 0;            // seconds of music, the last tail included
};

// Bytes of decoded sound to seconds of music.
inline constexpr double score_BytesPerSecond = 176400;

// The show's marks, bytes of decoded sound: where its scenes start, where its flashes (speed 4)
// and bursts (speed 10) fall, where its fade begins (and how long it takes) and where it ends.
struct score_Marks {
  double vlak = 0, horal = 0, panaca = 0, vlek = 0, baletky = 0, sachta = 0, vytah = 0, kino = 0, outtro = 0;
  std::array<double, 4> flash{}, burst{};
  double fade = 0, end = 0;
  double fadeSeconds = 4;
};

// Reads the marks from the show's running order; false, with the error, when the show lacks a
// scene or an event the piece is cut at.
bool score_ReadMarks(const shw_Show& show, score_Marks& marks, std::string& error);

Score score_Compose(const score_Marks& marks);
