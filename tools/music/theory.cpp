/*
 * Parses the score's notation strings and picks pitches for chords. PitchClass reads a letter and
 * one accidental and serves note names, chord roots and melody tokens alike. Words splits the
 * space-separated text that theory_Progression and theory_Melody read token by token. theory_Voice
 * tries every combination of in-range chord tones and keeps the cheapest, weighing tones left out
 * (MissingCost), crowded or wide gaps, and movement from the previous voicing. Any malformed text
 * ends in Malformed, which throws.
 */
#include "tools/music/theory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

[[noreturn]] void Malformed(std::string_view what, std::string_view text) {
  // The message quotes the whole text, e.g. malformed note 'H4'.
  throw std::invalid_argument("malformed " + std::string(what) + " '" + std::string(text) + "'");
}

// Pitch class of a note letter with its accidental; advances `at` past them.
int PitchClass(std::string_view text, size_t& at) {
  // Indexed by letter minus 'A', so 'C' gives 0 and 'B' gives 11.
  constexpr std::array<int, 7> kLetters = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (at >= text.size() || text[at] < 'A' || text[at] > 'G') Malformed("note", text);
  int pc = kLetters[size_t(text[at++] - 'A')];
  // Only one accidental is read; "Cb" gives -1 here, which the wrap below turns into 11.
  if (at < text.size() && text[at] == '#') pc++, at++;
  else if (at < text.size() && text[at] == 'b') pc--, at++;
  return (pc + 12) % 12;
}

struct Quality {
  std::string_view suffix;
  std::vector<int> intervals;
};

// Longest suffixes first, so that "maj9" is not read as "m".
const std::vector<Quality>& Qualities() {
  static const std::vector<Quality> kQualities = {
      {"maj9", {0, 4, 7, 11, 14}}, {"maj7", {0, 4, 7, 11}}, {"sus2", {0, 2, 7}},   {"sus4", {0, 5, 7}},
      {"add9", {0, 4, 7, 14}},     {"dim", {0, 3, 6}},       {"m7", {0, 3, 7, 10}}, {"m9", {0, 3, 7, 10, 14}},
      {"m6", {0, 3, 7, 9}},        {"13", {0, 4, 10, 14, 21}}, {"7", {0, 4, 7, 10}}, {"9", {0, 4, 7, 10, 14}},
      {"6", {0, 4, 7, 9}},         {"5", {0, 7}},            {"m", {0, 3, 7}},      {"", {0, 4, 7}},
  };
  return kQualities;
}

// How much a voicing loses by leaving out a chord tone: the third and seventh carry the colour.
int MissingCost(int interval) {
  // Intervals are reduced to a pitch class first, so the ninth (14) and thirteenth (21) fall to
  // the default; a Dm7 voicing without its third costs 9, without its fifth only 1.
  switch (interval % 12) {
    case 3:
    case 4: return 9;
    case 10:
    case 11: return 6;
    case 0: return 2;
    case 7: return 1;
    default: return 3;  // sixths, ninths, suspensions
  }
}

}  // namespace

int theory_Pitch(std::string_view name) {
  size_t at = 0;
  int pc = PitchClass(name, at);
  // The octave belongs to the letter: B#3 is C4 and Cb4 is B3.
  size_t letter = 0;
  int natural = PitchClass(name.substr(0, 1), letter);
  // The accidental's offset from the bare letter, wrapped into -6..6: for "B#3" pc is 0 and
  // natural 11, so shift goes -11 to 1 and the result is (3+1)*12+11+1 = 60.
  int shift = pc - natural;
  if (shift > 6) shift -= 12;
  if (shift < -6) shift += 12;
  if (at >= name.size()) Malformed("note", name);
  char* end = nullptr;
  std::string octave(name.substr(at));
  long value = std::strtol(octave.c_str(), &end, 10);
  // The octave must be 0..9 with nothing after it, so "C-1", "C10" and "C4x" throw.
  if (*end != '\0' || value < 0 || value > 9) Malformed("note", name);
  return int(value + 1) * 12 + natural + shift;
}

Chord theory_Chord(std::string_view symbol) {
  size_t at = 0;
  Chord chord;
  chord.root = PitchClass(symbol, at);
  std::string_view rest = symbol.substr(at);
  // Matching compares the whole remainder after the root, so "Dm7" matches only "m7"; a symbol
  // with no listed suffix throws.
  for (const Quality& quality : Qualities()) {
    if (rest == quality.suffix) {
      chord.intervals = quality.intervals;
      return chord;
    }
  }
  Malformed("chord", symbol);
}

namespace {

// The space-separated words of a line of notation.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  // Runs of spaces are skipped and empty text gives no words; only the space character separates.
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') at++;
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    if (end == at) break;
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

std::vector<ChordSpan> theory_Progression(std::string_view text, double beatsPerBar) {
  std::vector<ChordSpan> spans;
  double beat = 0;
  // Example: "Em7:2 A7:2" gives Em7 at beat 0 and A7 at beat 2, two beats each.
  for (std::string_view token : Words(text)) {
    double beats = beatsPerBar;
    if (size_t colon = token.find(':'); colon != std::string_view::npos) {
      // Text that atof cannot read becomes 0 and is rejected with the other non-positive lengths.
      beats = std::atof(std::string(token.substr(colon + 1)).c_str());
      if (beats <= 0) Malformed("chord length", token);
      token = token.substr(0, colon);
    }
    spans.push_back({theory_Chord(token), beat, beats});
    beat += beats;
  }
  return spans;
}

const ChordSpan& theory_ChordAt(const std::vector<ChordSpan>& progression, double beat) {
  for (const ChordSpan& span : progression)
    if (beat < span.beat + span.beats - 1e-9) return span;
  return progression.back();
}

std::vector<int> theory_Voice(const Chord& chord, int low, int high, size_t voices, const std::vector<int>& previous) {
  std::vector<int> candidates;
  // Candidates ascend, so every voicing built from them ascends too.
  for (int pitch = low; pitch <= high; pitch++)
    for (int interval : chord.intervals)
      if ((pitch - chord.root - interval) % 12 == 0) {
        candidates.push_back(pitch);
        break;
      }
  if (candidates.size() < voices) throw std::invalid_argument("range too small for a voicing");

  double centre = (low + high) / 2.0;
  std::vector<int> best;
  double bestCost = 1e30;
  std::vector<bool> pick(candidates.size(), false);
  // The mask starts with its first `voices` entries set, and prev_permutation then visits every
  // other arrangement, so each combination is costed once and the work grows with the binomial
  // count.
  std::fill(pick.begin(), pick.begin() + long(voices), true);
  do {
    std::vector<int> voicing;
    for (size_t i = 0; i < candidates.size(); i++)
      if (pick[i]) voicing.push_back(candidates[i]);
    double cost = 0;
    for (int interval : chord.intervals) {
      bool present = std::any_of(voicing.begin(), voicing.end(),
                                 [&](int p) { return (p - chord.root - interval) % 12 == 0; });
      if (!present) cost += MissingCost(interval);
    }
    for (size_t i = 1; i < voicing.size(); i++) {
      int gap = voicing[i] - voicing[i - 1];
      // Seconds (1 or 2 semitones) between neighbours cost 5; gaps wider than a major sixth (9)
      // cost 2.
      if (gap <= 2) cost += 5;
      if (gap > 9) cost += 2;
    }
    for (size_t i = 0; i < voicing.size(); i++) {
      // Voice i is compared with previous voice i when the sizes match, otherwise with the range
      // centre; each semitone of movement costs 0.5.
      double from = previous.size() == voicing.size() ? previous[i] : centre;
      cost += 0.5 * std::abs(voicing[i] - from);
    }
    // Only a strictly lower cost replaces the best, so among equal costs the first combination
    // found is kept.
    if (cost < bestCost) bestCost = cost, best = voicing;
  } while (std::prev_permutation(pick.begin(), pick.end()));
  return best;
}

std::vector<int> theory_Tones(const Chord& chord, int low, size_t count) {
  std::vector<int> tones;
  // Walks up a semitone at a time until `count` tones are found; a count of 0 gives an empty list.
  for (int pitch = low; tones.size() < count; pitch++)
    for (int interval : chord.intervals)
      if ((pitch - chord.root - interval) % 12 == 0) {
        tones.push_back(pitch);
        break;
      }
  return tones;
}

std::vector<MelodyNote> theory_Melody(std::string_view text) {
  std::vector<MelodyNote> notes;
  double step = 0;
  for (std::string_view token : Words(text)) {
    size_t colon = token.find(':');
    if (colon == std::string_view::npos) Malformed("melody note", token);
    double steps = std::atof(std::string(token.substr(colon + 1)).c_str());
    if (steps <= 0) Malformed("melody note", token);
    std::string_view name = token.substr(0, colon);
    // Example: "A4:6 D5:2 -:4" gives A4 (69) at step 0 for 6, D5 at step 6 for 2, and a rest at
    // step 8 for 4.
    notes.push_back({step, steps, name == "-" ? -1 : theory_Pitch(name)});
    step += steps;
  }
  return notes;
}

std::string theory_Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; i++) {
    // Spaces go only between copies; `times` of 0 or less gives an empty string.
    if (i) out += ' ';
    out += text;
  }
  return out;
}
