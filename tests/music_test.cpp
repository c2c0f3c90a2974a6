// The score's notation: note names, chord symbols, voicings and melody strings, each with what it
// must mean; and the score itself: parts joined end to end at the show's marks, every note inside
// the piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/music/score.h"
#include "tools/music/theory.h"

namespace {

struct PitchCase {
  const char* name;
  int pitch;
};

TEST(MusicNotation, NoteNames) {
  const PitchCase kCases[] = {{"C4", 60}, {"A4", 69}, {"F#3", 54}, {"Bb5", 82}, {"B#3", 60}, {"Cb4", 59}, {"E0", 16}};
  for (const PitchCase& c : kCases) EXPECT_EQ(theory_Pitch(c.name), c.pitch) << c.name;
  for (const char* bad : {"H4", "C", "Cx4", "c4", "C-1"}) EXPECT_THROW(theory_Pitch(bad), std::invalid_argument) << bad;
}

struct ChordCase {
  const char* symbol;
  int root;
  std::vector<int> intervals;
};

TEST(MusicNotation, ChordSymbols) {
  const ChordCase kCases[] = {
      {"D", 2, {0, 4, 7}},          {"Dm", 2, {0, 3, 7}},           {"Bbmaj7", 10, {0, 4, 7, 11}},
      {"F#m", 6, {0, 3, 7}},        {"Dm9", 2, {0, 3, 7, 10, 14}},  {"G13", 7, {0, 4, 10, 14, 21}},
      {"Asus4", 9, {0, 5, 7}},      {"C7", 0, {0, 4, 7, 10}},       {"Ebmaj9", 3, {0, 4, 7, 11, 14}},
  };
  for (const ChordCase& c : kCases) {
    Chord chord = theory_Chord(c.symbol);
    EXPECT_EQ(chord.root, c.root) << c.symbol;
    EXPECT_EQ(chord.intervals, c.intervals) << c.symbol;
  }
  for (const char* bad : {"Dx", "H", "Dmaj", ""}) EXPECT_THROW(theory_Chord(bad), std::invalid_argument) << bad;
}

TEST(MusicNotation, ProgressionsCountBeats) {
  auto prog = theory_Progression("Dm Em7:2 A7:2 C:3");
  ASSERT_EQ(prog.size(), 4u);
  EXPECT_EQ(prog[1].beat, 4);
  EXPECT_EQ(prog[2].beat, 6);
  EXPECT_EQ(prog[3].beats, 3);
  EXPECT_EQ(theory_ChordAt(prog, 5.99).chord.root, 4);
  EXPECT_EQ(theory_ChordAt(prog, 6).chord.root, 9);
  EXPECT_EQ(theory_ChordAt(prog, 100).chord.root, 0);
}

struct VoicingCase {
  const char* symbol;
  int low, high;
  size_t voices;
  std::vector<int> colour;  // pitch classes the voicing must hold
};

// A voicing stays in its range, keeps the chord's colour (third, seventh) and has no seconds
// between neighbouring voices.
TEST(MusicNotation, VoicingsKeepRangeAndColour) {
  const VoicingCase kCases[] = {
      {"Dm", 50, 69, 4, {5}},       {"G13", 55, 72, 3, {11, 5}}, {"Cmaj9", 57, 74, 4, {4, 11}},
      {"A7", 55, 72, 3, {1, 7}},    {"Bb", 52, 71, 3, {2}},      {"F#m", 55, 74, 4, {9}},
  };
  for (const VoicingCase& c : kCases) {
    std::vector<int> v = theory_Voice(theory_Chord(c.symbol), c.low, c.high, c.voices, {});
    ASSERT_EQ(v.size(), c.voices) << c.symbol;
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << c.symbol;
    std::set<int> classes;
    for (size_t i = 0; i < v.size(); i++) {
      EXPECT_GE(v[i], c.low) << c.symbol;
      EXPECT_LE(v[i], c.high) << c.symbol;
      if (i) {
        EXPECT_GT(v[i] - v[i - 1], 2) << c.symbol;
      }
      classes.insert(v[i] % 12);
    }
    for (int pc : c.colour) EXPECT_TRUE(classes.count(pc)) << c.symbol << " lacks " << pc;
  }
}

// From one chord to the next the voices move by a few semitones, not by leaps.
TEST(MusicNotation, VoicingsMoveLittle) {
  std::vector<int> previous;
  for (const char* symbol : {"Dm", "Bb", "F", "C", "Dm"}) {
    std::vector<int> next = theory_Voice(theory_Chord(symbol), 50, 72, 4, previous);
    for (size_t i = 0; i < previous.size(); i++) EXPECT_LE(std::abs(next[i] - previous[i]), 5) << symbol;
    previous = next;
  }
}

TEST(MusicNotation, Melodies) {
  auto m = theory_Melody("A4:6 -:2 D5:4");
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].pitch, 69);
  EXPECT_EQ(m[1].pitch, -1);
  EXPECT_EQ(m[2].step, 8);
  EXPECT_EQ(m[2].steps, 4);
  for (const char* bad : {"A4", "A4:0", "Q4:2"}) EXPECT_THROW(theory_Melody(bad), std::invalid_argument) << bad;
}

// The parts follow each other without gaps from the music's start to the show's end, and every
// note starts inside the piece.
// The piece as the show's running order cuts it.
Score ComposeForTheShow() {
  shw_Show show;
  std::vector<shw_Problem> problems;
  score_Marks marks;
  std::string error;
  EXPECT_TRUE(shw_Load(TARNU_DEMO_SHOW, show, problems));
  EXPECT_TRUE(score_ReadMarks(show, marks, error)) << error;
  return score_Compose(marks);
}

TEST(MusicScore, PartsJoinAndNotesFit) {
  Score score = ComposeForTheShow();
  ASSERT_FALSE(score.parts.empty());
  EXPECT_EQ(score.parts.front().start, 0);
  EXPECT_DOUBLE_EQ(score.parts.back().end, 53710000 / score_BytesPerSecond);
  for (size_t i = 1; i < score.parts.size(); i++) EXPECT_EQ(score.parts[i].start, score.parts[i - 1].end) << i;
  EXPECT_GE(score.length, 306);
  for (const std::vector<Note>* notes : {&score.notes, &score.stopped})
    for (const Note& n : *notes) {
      EXPECT_GE(n.start, 0);
      EXPECT_LT(n.start, score.length);
      EXPECT_GE(n.length, 0);
    }
  EXPECT_LT(score.stop.start, score.stop.end);
}

}  // namespace
