// Music notation for the score: note names, chord symbols, chord voicings and melody lines written
// as short strings. Pitches are MIDI note numbers (60 = C4 = middle C); positions and lengths in a
// melody are counted in steps (sixteenth notes unless the caller says otherwise). A malformed
// string is a programming error in the score and throws std::invalid_argument naming it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// "C4" is 60, "F#3" 54, "Bb5" 82.
int theory_Pitch(std::string_view name);

struct Chord {
  int root = 0;                // pitch class, 0 = C
  std::vector<int> intervals;  // semitones above the root, the root (0) first
};

// "D", "Dm", "D7", "Dm7", "Dmaj7", "Dm9", "Dmaj9", "D9", "D13", "Dsus2", "Dsus4", "Dadd9", "D6",
// "Ddim", "D5" (a bare fifth); the root may carry # or b.
Chord theory_Chord(std::string_view symbol);

// A chord held from `beat` for `beats` beats.
struct ChordSpan {
  Chord chord;
  double beat = 0, beats = 0;
};

// Chord symbols separated by spaces, each a bar of `beatsPerBar` beats unless it ends in ":N"
// (N beats): "Dm Bb F C", "Em7:2 A7:2".
std::vector<ChordSpan> theory_Progression(std::string_view text, double beatsPerBar = 4);

// The chord sounding at a beat (the last one after the end).
const ChordSpan& theory_ChordAt(const std::vector<ChordSpan>& progression, double beat);

// `voices` pitches of the chord between low and high (inclusive), chosen to keep the chord's
// colour (third and seventh first) and to move as little as possible from `previous` (empty for
// the first chord), avoiding seconds between neighbouring voices. Ascending.
std::vector<int> theory_Voice(const Chord& chord, int low, int high, size_t voices, const std::vector<int>& previous);

// Every pitch of the chord from `low` upwards, `count` of them, ascending.
std::vector<int> theory_Tones(const Chord& chord, int low, size_t count);

struct MelodyNote {
  double step = 0, steps = 0;  // where it starts and how long it lasts
  int pitch = -1;              // -1: a rest
};

// Space-separated "NAME:STEPS" tokens, "-:STEPS" for a rest: "A4:6 D5:2 -:4".
std::vector<MelodyNote> theory_Melody(std::string_view text);

// text repeated `times` times, separated by spaces.
std::string theory_Repeat(std::string_view text, int times);
