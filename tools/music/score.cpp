/*
 * Turns the show's marks into a Score: a list of parts, the notes each part plays, the notes that
 * run through the tape stop, the accent times and the total length. score_ReadMarks must succeed
 * first, because it fills the marks that score_Compose indexes, such as flash[0..3] and
 * burst[0..3]. score_Compose divides the marks into seconds, cuts the show into parts with a beat
 * count each, and hands each part to its own function. Most part functions place notes through a
 * Writer, which maps beats to seconds over its part. The parts with no beats place their notes in
 * absolute seconds.
 */
#include "tools/music/score.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/music/dsp.h"
#include "tools/music/theory.h"

// Contents: the show's marks, the Writer (patterns, chords, bass lines, arpeggios, melodies on a
// part's beat grid), accents and fills, the parts in running order, score_Compose.

namespace {

// ---- the show's marks ------------------------------------------------------------------------

constexpr double Seconds(double bytes) { return bytes / score_BytesPerSecond; }

// score_Compose adds this to the end mark to get score.length, which sizes the render buffers, so
// notes such as Outtro's last chord can ring on after the show ends.
constexpr double kTail = 4.0;  // seconds of music after the show's end: the last chord dies away

// The piece's main theme (D minor, over Dm Bb F C, a bar each), in sixteenths.
constexpr const char* kThemeA = "A4:6 D5:2 E5:4 F5:4 F5:6 E5:2 D5:4 C5:4 C5:6 A4:2 C5:4 F5:4 E5:8 D5:4 C5:4";
// Each theme adds up to 64 sixteenths, for example 6+2+4+4 per bar four times. A followed by B
// therefore spans 32 beats at four steps a beat, which exactly fills Intro's beats 32 to 64 and
// the whole of VlekFlash.
constexpr const char* kThemeB = "A4:6 D5:2 E5:4 F5:4 G5:6 F5:2 D5:4 F5:4 A5:6 G5:2 F5:4 C5:4 E5:12 -:4";

// Maps a pattern character to a velocity factor. Any other character returns 0, and Drums and
// Stabs treat that as a rest.
double Level(char c) {
  switch (c) {
    case 'X': return 1.0;
    case 'x': return 0.72;
    case 'o': return 0.45;
    case 'g': return 0.25;
    default: return 0;
  }
}

// Writes notes on the beat grid of one part: positions are beats from the part's start.
class Writer {
 public:
  // The beat length is the part's seconds divided by its beats. A 32 s part of 64 beats gives 0.5
  // s a beat. A part with no beats falls back to 0.5 s, but those parts are written in absolute
  // seconds, not through a Writer. The Writer appends to `out`, so that vector must outlive it.
  Writer(std::vector<Note>& out, const Part& part)
      : out_(out), start_(part.start), beat_(part.beats ? (part.end - part.start) / part.beats : 0.5) {}

  // Converts a beat to absolute seconds. With a start of 10 s and a 0.5 s beat, At(4) is 12 s.
  double At(double beats) const { return start_ + beats * beat_; }
  double Beat() const { return beat_; }

  void Add(Voice voice, double beat, double beats, double pitch, double velocity, double pan = 0,
           double bright = 0.5, double glide = 0) {
    // The brace order puts glide before bright, as in the direct push_backs such as Crash, so
    // Add's parameter order is swapped here. The length is turned from beats into seconds.
    out_.push_back({voice, At(beat), beats * beat_, pitch, velocity, pan, glide, bright});
  }

  // One drum hit per marked step: 'X' full, 'x' strong, 'o' soft, 'g' ghost, anything else a rest.
  void Drums(Voice voice, std::string_view pattern, double from, double to, double velocity, double pan = 0,
             double pitch = 60, int stepsPerBeat = 4, double bright = 0.5) {
    // The step counter indexes the pattern modulo its size, so short patterns repeat. The 1e-9
    // keeps accumulated float error from adding a hit on `to` itself. For example, "X...x..." from
    // 0 to 4 at four steps a beat hits beat 0 at full level, beat 1 at 0.72, then beat 2 and beat
    // 3 again the same way.
    size_t step = 0;
    for (double beat = from; beat < to - 1e-9; beat += 1.0 / stepsPerBeat, step++) {
      double level = Level(pattern[step % pattern.size()]);
      if (level > 0) Add(voice, beat, 1.0 / stepsPerBeat, pitch, velocity * level, pan, bright);
    }
  }

  // Held chords, one voicing per chord of the progression between the two beats.
  void Chords(const std::vector<ChordSpan>& progression, double from, double to, int low, int high, size_t voices,
              Voice voice, double velocity, double bright, double spread = 0.5) {
    // Each span is clipped to [from, to], and a span with no overlap is skipped. The previous
    // voicing is handed on to theory_Voice for the next chord. Each note is held 0.05 beats longer
    // than its span, so a span at beat 4 lasting 4 beats, cut at `to` = 6, sounds for 2.05 beats.
    std::vector<int> previous;
    for (const ChordSpan& span : progression) {
      double begin = std::max(span.beat, from), end = std::min(span.beat + span.beats, to);
      if (begin >= end) continue;
      previous = theory_Voice(span.chord, low, high, voices, previous);
      for (size_t k = 0; k < previous.size(); k++)
        Add(voice, begin, end - begin + 0.05, previous[k], velocity, Spread(k, previous.size(), spread), bright);
    }
  }

  // Short chords on the marked steps.
  void Stabs(const std::vector<ChordSpan>& progression, std::string_view pattern, double from, double to, int low,
             int high, size_t voices, Voice voice, double velocity, double gate, double bright, int stepsPerBeat = 4) {
    // The chord is voiced again only when theory_ChordAt returns a different span, compared by
    // address. This happens on rest steps too, so the voicing follows the chord changes. The
    // length is gate steps: gate 3 at four steps a beat makes a stab of 0.75 beats.
    std::vector<int> previous;
    const ChordSpan* current = nullptr;
    size_t step = 0;
    for (double beat = from; beat < to - 1e-9; beat += 1.0 / stepsPerBeat, step++) {
      const ChordSpan& span = theory_ChordAt(progression, beat);
      if (&span != current) previous = theory_Voice(span.chord, low, high, voices, previous), current = &span;
      double level = Level(pattern[step % pattern.size()]);
      if (level <= 0) continue;
      for (size_t k = 0; k < previous.size(); k++)
        Add(voice, beat, gate / stepsPerBeat, previous[k], velocity * level, Spread(k, previous.size(), 0.4), bright);
    }
  }

  // A bass line over the chords: 'R' root ('r' softer), 'O' octave, '5' fifth, '3' third, '7'
  // seventh, '-' holds the note before, anything else rests. Roots lie from `low` upwards.
  void Bass(const std::vector<ChordSpan>& progression, std::string_view pattern, double from, double to, int low,
            double velocity, double bright, Voice voice = Voice::Bass) {
    // Bass steps are always sixteenths (0.25 beats), whatever the beat grid of the other writers.
    size_t step = 0;
    Note* last = nullptr;
    for (double beat = from; beat < to - 1e-9; beat += 0.25, step++) {
      char c = pattern[step % pattern.size()];
      if (c == '-') {
        // A hold lengthens the last note by one step, in seconds because lengths are already
        // stored in seconds. After a rest or at the start `last` is null, so the hold does
        // nothing.
        if (last) last->length += beat_ * 0.25;
        continue;
      }
      last = nullptr;
      const Chord& chord = theory_ChordAt(progression, beat).chord;
      // Folds the root into low..low+11, and the double modulo keeps a negative difference in
      // range. With low 33, a root of 50 gives (17 % 12) = 5, so 38. A root of 26 gives -7 % 12 =
      // -7, then +12 is 5, so 38 too.
      int root = low + ((chord.root - low) % 12 + 12) % 12;
      int pitch = 0;
      switch (c) {
        case 'R':
        case 'r': pitch = root; break;
        case 'O': pitch = root + 12; break;
        case '5': pitch = root + 7; break;
        // Chords with too few intervals fall back to a major third (4) for '3' and an octave (12)
        // for '7'.
        case '3': pitch = root + (chord.intervals.size() > 1 ? chord.intervals[1] : 4); break;
        case '7': pitch = root + (chord.intervals.size() > 3 ? chord.intervals[3] % 12 : 12); break;
        // A rest leaves `last` null (it was cleared above), so a '-' after a rest sustains
        // nothing.
        default: continue;
      }
      Add(voice, beat, 0.25 * 0.9, pitch, velocity * (c == 'r' ? 0.6 : 1.0), 0, bright);
      // `last` points into out_, and it is cleared before the next push_back, so it is never used
      // after a reallocation.
      last = &out_.back();
    }
  }

  // Broken chords: each digit is the n-th chord tone from `low` upwards, anything else rests.
  void Arp(const std::vector<ChordSpan>& progression, std::string_view pattern, double from, double to, int low,
           Voice voice, double velocity, double gate, double bright, int stepsPerBeat = 4, double spread = 0.35) {
    size_t step = 0;
    for (double beat = from; beat < to - 1e-9; beat += 1.0 / stepsPerBeat, step++) {
      char c = pattern[step % pattern.size()];
      if (c < '0' || c > '9') continue;
      // Asks for ten chord tones from `low` upwards, so each digit 0 to 9 indexes one of them.
      std::vector<int> tones = theory_Tones(theory_ChordAt(progression, beat).chord, low, 10);
      // The pan swings on a sine of the step number, so successive notes wander across ±spread.
      double pan = spread * dsp_Sin(double(step) * 1.3);
      Add(voice, beat, gate / stepsPerBeat, tones[size_t(c - '0')], velocity, pan, bright);
    }
  }

  // A melody from `from` on; `gate` shortens each note, `slide` lets the voice glide between
  // neighbouring notes.
  void Melody(std::string_view text, double from, Voice voice, int transpose, double velocity, double gate,
              double bright, double pan = 0, bool slide = false, double stepsPerBeat = 4) {
    // `previous` is reset on a rest, so a note after a rest never glides.
    int previous = -1;
    for (const MelodyNote& m : theory_Melody(text)) {
      if (m.pitch < 0) {
        previous = -1;
        continue;
      }
      int pitch = m.pitch + transpose;
      // The glide is the interval from the note before, times 0.35. A step from 69 up to 74 gives
      // -1.75, and a fall gives a positive glide.
      double glide = slide && previous >= 0 ? double(previous - pitch) * 0.35 : 0;
      // Steps on multiples of four (each beat at four steps a beat) keep the full velocity, and
      // the rest are played at 0.88.
      double accent = std::fmod(m.step, 4) == 0 ? 1.0 : 0.88;
      Add(voice, from + m.step / stepsPerBeat, m.steps / stepsPerBeat * gate, pitch, velocity * accent, pan, bright,
          glide);
      previous = pitch;
    }
  }

 private:
  // Spreads count voices evenly over -width..width. Four voices at width 0.5 pan to -0.5, -0.167,
  // 0.167 and 0.5, and a single voice sits at the centre.
  static double Spread(size_t k, size_t count, double width) {
    return count > 1 ? width * (2.0 * double(k) / double(count - 1) - 1) : 0;
  }

  // A reference only: the Writer owns no notes.
  std::vector<Note>& out_;
  double start_, beat_;
};

// ---- accents and fills (absolute seconds) ----------------------------------------------------

void Crash(std::vector<Note>& out, double t, double velocity, double pan = 0.2) {
  // Times here are absolute seconds, not beats. The cymbal is a 0.1 s note at a fixed pitch of 60.
  out.push_back({Voice::Crash, t, 0.1, 60, velocity, pan, 0, 0.6});
}

// Where the show flashes or bursts: cymbal, kick and a falling impact on `pitch`.
void Impact(std::vector<Note>& out, double t, int pitch, double velocity = 1) {
  Crash(out, t, velocity);
  out.push_back({Voice::Kick, t, 0.1, 60, velocity, 0, 0, 0.5});
  out.push_back({Voice::Boom, t, 1, double(pitch), 0.8 * velocity, 0, 0, 0.6});
}

// A snare roll growing louder, hits evenly spaced from `from` to just before `to`.
void Roll(std::vector<Note>& out, double from, double to, int hits) {
  // Hits are spaced over (to - from) / hits, so the last one lands one step before `to`. Velocity
  // rises with the square of x, from 0.3 to 1.0, and brightness goes from 0.3 to 0.9. With 16 hits
  // over 4 s the step is 0.25 s, and the last hit is at 3.75 s at velocity 1.0.
  double step = (to - from) / hits;
  for (int k = 0; k < hits; k++) {
    double x = double(k) / (hits - 1);
    out.push_back({Voice::Snare, from + k * step, step, 60, 0.3 + 0.7 * x * x, 0.3 * dsp_Sin(k * 0.9), 0, 0.3 + 0.6 * x});
  }
}

// Toms falling in pitch over the given beats, one per step.
void TomFill(Writer& w, double from, double to, int highPitch, double velocity, int stepsPerBeat = 4) {
  // The pitch drops 2 every two hits (k / 2 is integer division), so k = 0..3 gives 57, 57, 55,
  // 55. Velocity alternates between 0.7 and 1.0, and the pan moves 0.12 further left with each
  // hit. Each hit lasts 0.25 beats whatever stepsPerBeat is.
  int k = 0;
  for (double beat = from; beat < to - 1e-9; beat += 1.0 / stepsPerBeat, k++)
    w.Add(Voice::Tom, beat, 0.25, highPitch - 2 * (k / 2), velocity * (0.7 + 0.3 * (k % 2)), 0.5 - 0.12 * k);
}

// ---- the parts, in running order ---------------------------------------------------------------

// Dawn: the theme's chords alone, then bass and strings, then the beat and the theme itself.
void Intro(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  // Sixteen chords over the part's 64 beats. The layers enter at beats 16, 32, 40, 48 and 60.
  auto prog = theory_Progression(theory_Repeat("Dm Bb F C", 4));
  out.push_back({Voice::Boom, part.start, 1, 38, 0.7, 0, 0, 0.9});
  Crash(out, part.start, 0.45);
  w.Chords(prog, 0, 32, 50, 69, 4, Voice::Pad, 0.6, 0.18);
  w.Chords(prog, 32, 64, 50, 72, 4, Voice::Pad, 0.6, 0.38);
  // Gate 3 at four steps a beat holds each bell note for three sixteenths, so the notes ring into
  // the rests of the pattern.
  w.Arp(prog, "0..2..4..3..2...", 0, 32, 74, Voice::Bell, 0.32, 3, 0.6);
  w.Bass(prog, "R---------------", 16, 32, 33, 0.55, 0.1);
  w.Arp(prog, "0.2.1.3.", 16, 32, 62, Voice::Pluck, 0.38, 1.6, 0.35);
  w.Arp(prog, "0213", 32, 64, 62, Voice::Pluck, 0.3, 0.9, 0.45);
  w.Drums(Voice::Kick, "X...x...X...x...", 32, 64, 0.9);
  w.Drums(Voice::HatClosed, "..x...x...x...x.", 32, 64, 0.7, 0.25);
  w.Drums(Voice::Shaker, "xoxoxoxoxoxoxoxo", 40, 64, 0.5, -0.3);
  w.Drums(Voice::Clap, "....X.......X...", 48, 60, 0.75);
  w.Drums(Voice::Snare, "....x.x.xoxoxxXX", 60, 64, 0.55);
  w.Bass(prog, "R.R.O.R.R.R.O.R.", 32, 64, 33, 0.75, 0.35);
  // The 32 beats of theme A and B run from beat 32 to the part's end at 64.
  w.Melody(std::string(kThemeA) + " " + kThemeB, 32, Voice::Lead, 0, 0.85, 0.94, 0.42, 0, true);
  // The riser covers the last four beats and ends on the cut to the train.
  w.Add(Voice::Riser, 60, 4, 60, 0.8);
}

// The train: a galloping bass, the chuff of the shaker, the whistle at the start and halfway.
void Vlak(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  auto prog = theory_Progression("Dm Dm C C Bb Bb A A Dm C Bb A");
  Impact(out, part.start, 38, 0.8);
  for (const char* name : {"D5", "F5", "A5"}) {
    // The last argument is a glide of -2, so each whistle note slides in from above, by the sign
    // convention of Melody.
    w.Add(Voice::Whistle, 0, 3, theory_Pitch(name), 0.6, 0.3, 0.5, -2);
    w.Add(Voice::Whistle, 32, 2, theory_Pitch(name), 0.5, -0.3, 0.5, -2);
  }
  w.Drums(Voice::Kick, "X...X...X...X...", 0, 48, 0.9);
  w.Drums(Voice::Snare, "....X.......X...", 0, 46, 0.7, 0.05);
  w.Drums(Voice::Shaker, "Xoxo", 0, 48, 0.6, -0.3);
  w.Drums(Voice::HatClosed, "..x.", 0, 48, 0.6, 0.3);
  w.Drums(Voice::HatOpen, "..............x.", 0, 48, 0.5, 0.35);
  // The backbeat stops at beat 46, so this fill takes the last two beats alone.
  w.Drums(Voice::Snare, "xoXx", 46, 48, 0.7, 0.05);
  w.Bass(prog, "R.RrR.RrR.RrR.Rr", 0, 48, 33, 0.8, 0.5);
  w.Chords(prog, 0, 48, 52, 71, 3, Voice::Pad, 0.5, 0.3);
  w.Arp(prog, "0.1.2.1.3.2.1.2.", 0, 16, 62, Voice::Pluck, 0.45, 1.6, 0.6);
  w.Arp(prog, "0213", 16, 48, 62, Voice::Pluck, 0.3, 0.8, 0.5);
  constexpr const char* kLine =
      "D5:4 F5:4 Bb5:4 A5:4 G5:6 F5:2 D5:8 C#5:4 E5:4 A5:4 G5:4 F5:4 E5:4 C#5:8 "
      "D5:6 E5:2 F5:4 A5:4 G5:6 E5:2 C5:4 E5:4 F5:6 D5:2 Bb4:4 D5:4 E5:8 C#5:4 A4:4";
  // kLine adds up to 128 sixteenths, or 32 beats, so from beat 16 it ends on the part's 48th beat.
  // The bell doubles it an octave up, quieter and with a shorter gate.
  w.Melody(kLine, 16, Voice::Lead, 0, 0.8, 0.92, 0.5, 0, true);
  w.Melody(kLine, 16, Voice::Bell, 12, 0.22, 0.5, 0.4, 0.3);
}

// The mountains: a flute over open chords in half time; at the flash the whole band.
constexpr const char* kHoralTheme =
    "D5:4 E5:2 F5:2 A5:8 B4:4 D5:4 G5:8 A5:4 G5:2 F5:2 E5:4 D5:4 D5:8 B4:8 "
    "D5:4 F5:4 D5:4 Bb4:4 C5:4 F5:4 A5:8 G5:4 E5:4 C5:4 E5:4 E5:8 C#5:4 A4:4";

void Horal(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  auto prog = theory_Progression("Dm G Dm G Bb F C A");
  Crash(out, part.start, 0.8);
  out.push_back({Voice::Boom, part.start, 1, 38, 0.6, 0, 0, 0.7});
  w.Chords(prog, 0, 32, 50, 72, 4, Voice::Pad, 0.62, 0.28);
  w.Bass(prog, "R-------O-------", 0, 32, 33, 0.65, 0.2);
  w.Drums(Voice::Kick, "X.........x.....", 0, 32, 0.85);
  w.Drums(Voice::Snare, "........X.......", 0, 32, 0.7);
  w.Drums(Voice::HatClosed, "x.o.x.o.x.o.x.o.", 0, 32, 0.5, 0.25);
  w.Arp(prog, "012", 0, 32, 62, Voice::Pluck, 0.28, 0.9, 0.45, 3);
  w.Melody(kHoralTheme, 0, Voice::Whistle, 0, 0.85, 0.95, 0.5, -0.1, true);
}

void HoralFlash(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  auto prog = theory_Progression("Dm G Dm G Bb F C");
  Impact(out, part.start, 38);
  // A one-step window on an "X" pattern gives a single chord at beat 0, three sixteenths long, on
  // the flash. VlekFlash, BaletkyFlash, BaletkyBurst and VytahFlash use the same call.
  w.Stabs(prog, "X", 0, 0.25, 57, 76, 4, Voice::Pluck, 0.9, 3, 0.9);
  w.Chords(prog, 0, 28, 50, 72, 4, Voice::Pad, 0.6, 0.45);
  w.Bass(prog, "R.O.R.O.R.O.R.O.", 0, 28, 33, 0.8, 0.45);
  w.Drums(Voice::Kick, "X...x...X...x...", 0, 28, 0.95);
  w.Drums(Voice::Clap, "....X.......X...", 0, 28, 0.75);
  w.Drums(Voice::HatClosed, "xo.ox.o.", 0, 28, 0.6, 0.25);
  w.Drums(Voice::HatOpen, "..x.", 0, 28, 0.35, -0.25);
  w.Arp(prog, "0123", 0, 28, 62, Voice::Pluck, 0.32, 0.9, 0.55);
  // kHoralTheme is 32 beats long but this part has 28, so the notes of its last four beats start
  // after the burst and sound over the break.
  w.Melody(kHoralTheme, 0, Voice::Lead, 0, 0.85, 0.95, 0.55, 0, true);
  w.Melody(kHoralTheme, 0, Voice::Whistle, -12, 0.45, 0.95, 0.5, 0.3);
}

// The first burst: everything stops on an A chord (with its ninth, then major) that hangs in the
// air; the second burst is a snare roll into the next scene.
void Break(std::vector<Note>& out, const Part& part, double rollEnd) {
  // The break has no beats, so every time here is seconds from part.start.
  Impact(out, part.start, 33);
  // The first chord fills the first half of the break. The second chord, like the bass and the
  // riser, lasts until `rollEnd`, the end of the roll part that follows, so it carries on under
  // the snare roll.
  double held = part.end - part.start, half = held * 0.5;
  for (const char* name : {"A3", "B3", "E4", "A4"})
    out.push_back({Voice::Pad, part.start, half, double(theory_Pitch(name)), 0.65, 0, 0, 0.35});
  for (const char* name : {"A3", "C#4", "E4", "A4"})
    out.push_back({Voice::Pad, part.start + half, rollEnd - part.start - half, double(theory_Pitch(name)), 0.65, 0, 0, 0.5});
  // The bass stops 0.1 s before the next part begins.
  out.push_back({Voice::Bass, part.start, rollEnd - part.start - 0.1, 33, 0.6, 0, 0, 0.15});
  out.push_back({Voice::Bell, part.start, 0.3, 81, 0.45, -0.4, 0, 0.9});
  out.push_back({Voice::Bell, part.start + 0.6, 0.3, 88, 0.35, 0.4, 0, 0.9});
  out.push_back({Voice::Riser, part.start + 0.4, rollEnd - part.start - 0.4, 60, 0.8, 0, 0, 0.5});
}

void RollInto(std::vector<Note>& out, const Part& part, int hits) {
  out.push_back({Voice::Kick, part.start, 0.1, 60, 0.9, 0, 0, 0.5});
  out.push_back({Voice::Tom, part.start, 0.2, 45, 0.9, 0, 0, 0.5});
  Crash(out, part.start, 0.5, -0.4);
  // The roll spans the whole part, so its loudest hit falls one step before the cut into the next
  // scene.
  Roll(out, part.start, part.end, hits);
}

// The puppet: bouncing bass, off-beat plucks and a skipping square-ish tune in F major.
void Panaca(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  // The last chord, C7, falls on beats 64 to 68, where the fill is.
  auto prog = theory_Progression(theory_Repeat("F Dm Bb C", 4) + " C7");
  // Each tune adds up to 64 sixteenths, or 16 beats, so the four Melody calls at beats 0, 16, 32
  // and 48 follow one another without overlap.
  constexpr const char* kTune =
      "F5:2 -:1 A5:1 C6:2 A5:2 G5:2 F5:2 -:4 D5:2 -:1 F5:1 A5:2 F5:2 E5:2 D5:2 -:4 "
      "Bb4:2 D5:2 F5:2 D5:2 Bb5:4 A5:4 G5:2 -:2 G5:1 A5:1 G5:2 E5:4 C5:4";
  constexpr const char* kTuneEnd =
      "F5:2 -:1 A5:1 C6:2 A5:2 G5:2 F5:2 -:4 D5:2 -:1 F5:1 A5:2 F5:2 E5:2 D5:2 -:4 "
      "Bb4:2 D5:2 F5:2 D5:2 Bb5:4 A5:4 G5:2 E5:2 G5:2 Bb5:2 C6:8";
  Impact(out, part.start, 41, 0.8);
  w.Drums(Voice::Kick, "X.....x.X.......", 0, 64, 0.9);
  w.Drums(Voice::Clap, "....X.......X...", 0, 64, 0.7);
  w.Drums(Voice::HatClosed, "..x...x...x...x.", 0, 64, 0.6, 0.3);
  w.Drums(Voice::Shaker, "x.o.", 0, 64, 0.45, -0.3);
  w.Drums(Voice::Rim, "...x......x..x..", 32, 64, 0.5, 0.4);
  w.Bass(prog, "R-.O-.R-R-.O-.5-", 0, 64, 29, 0.8, 0.55);
  w.Stabs(prog, "..x...x...x...x.", 0, 64, 60, 76, 3, Voice::Pluck, 0.5, 0.5, 0.75);
  w.Chords(prog, 0, 64, 53, 72, 3, Voice::Pad, 0.35, 0.2);
  w.Melody(kTune, 0, Voice::Lead, 0, 0.72, 0.7, 0.7, 0.1);
  // The second pass is played on the bell, further left, while the lead rests.
  w.Melody(kTune, 16, Voice::Bell, 0, 0.55, 0.6, 0.5, -0.3);
  w.Melody(kTune, 32, Voice::Lead, 0, 0.75, 0.7, 0.7, 0.1);
  w.Melody(kTuneEnd, 48, Voice::Lead, 0, 0.78, 0.7, 0.75, 0.1);
  w.Melody(kTuneEnd, 48, Voice::Bell, 12, 0.25, 0.6, 0.5, -0.3);
  w.Chords(prog, 64, 68, 55, 72, 4, Voice::Pad, 0.4, 0.4);
  // Sixteen toms over beats 64 to 68, stepping down from 57 to 43.
  TomFill(w, 64, 68, 57, 0.8, 4);
  w.Drums(Voice::Kick, "X.......", 64, 68, 0.8);
}

// The ski lift: bells turning like the cable wheel, a clank as every chair passes; after the
// flash the theme in A minor.
void Vlek(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  auto prog = theory_Progression(theory_Repeat("Am F C G", 2));
  Impact(out, part.start, 33, 0.8);
  w.Drums(Voice::Kick, "X...x...X...x...", 0, 32, 0.85);
  w.Drums(Voice::HatClosed, "..x...x...x...x.", 0, 32, 0.55, 0.3);
  w.Drums(Voice::Rim, "......x.......x.", 0, 32, 0.35, -0.4);
  // Uses the tom as a high pitched hit at 76, once per pattern repeat, near the end of each bar.
  w.Drums(Voice::Tom, "..............x.", 0, 32, 0.3, 0.4, 76);
  w.Bass(prog, "R.R.R.R.R.R.R.R.", 0, 32, 33, 0.65, 0.35);
  w.Chords(prog, 0, 32, 52, 71, 3, Voice::Pad, 0.45, 0.3);
  w.Arp(prog, "0213", 0, 32, 69, Voice::Bell, 0.33, 0.9, 0.35);
}

void VlekFlash(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  auto prog = theory_Progression(theory_Repeat("Am F C G", 2));
  Impact(out, part.start, 33);
  w.Stabs(prog, "X", 0, 0.25, 57, 76, 4, Voice::Pluck, 0.9, 3, 0.9);
  w.Drums(Voice::Kick, "X...x...X...x...", 0, 32, 0.95);
  w.Drums(Voice::Snare, "....X.......X...", 0, 30, 0.7);
  w.Drums(Voice::Snare, "x.x.xoxoXxXx", 30, 32, 0.6);
  w.Drums(Voice::HatClosed, "xoxo", 0, 32, 0.5, 0.3);
  w.Drums(Voice::HatOpen, "..x.", 0, 32, 0.35, -0.3);
  w.Drums(Voice::Rim, "......x.......x.", 0, 32, 0.3, -0.4);
  w.Bass(prog, "R.R.O.R.R.R.O.R.", 0, 32, 33, 0.8, 0.45);
  w.Chords(prog, 0, 32, 52, 72, 4, Voice::Pad, 0.5, 0.4);
  w.Arp(prog, "0213", 0, 32, 69, Voice::Bell, 0.28, 0.9, 0.35);
  w.Arp(prog, "0123", 0, 32, 57, Voice::Pluck, 0.3, 0.9, 0.5);
  // A transposition of -5 puts the D minor theme in A minor. Its 32 beats fill the part.
  w.Melody(std::string(kThemeA) + " " + kThemeB, 0, Voice::Lead, -5, 0.85, 0.94, 0.5, 0, true);
}

// The dancers: a harp in triplets, a music box, soft strings; after the flash the theme in B minor
// danced by the whole band, and after the burst a turn towards the roll.
void Baletky(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  auto prog = theory_Progression("D Bm G A D F#m G A");
  constexpr const char* kDance =
      "F#5:8 A5:4 D6:4 C#6:6 B5:2 A5:4 F#5:4 G5:8 B5:4 D6:4 A5:8 E5:4 C#5:4 "
      "D5:4 F#5:4 A5:4 D6:4 C#6:8 A5:4 F#5:4 B5:6 A5:2 G5:4 B5:4 A5:12 -:4";
  Crash(out, part.start, 0.6);
  w.Add(Voice::Boom, 0, 1, 38, 0.5, 0, 0.5);
  w.Chords(prog, 0, 32, 55, 74, 4, Voice::Pad, 0.5, 0.25);
  w.Bass(prog, "R-------5-------", 0, 32, 33, 0.5, 0.15);
  // Three steps a beat: the twelve-step pattern climbs six chord tones and comes back down over
  // four beats.
  w.Arp(prog, "012345432101", 0, 32, 62, Voice::Pluck, 0.35, 1.2, 0.5, 3);
  // kDance adds up to 128 sixteenths, or 32 beats, the length of the part.
  w.Melody(kDance, 0, Voice::Bell, 0, 0.7, 0.9, 0.6);
  w.Drums(Voice::Kick, "X.......X.......", 0, 32, 0.6);
  w.Drums(Voice::HatClosed, "..x", 0, 32, 0.35, 0.3, 60, 3);
}

void BaletkyFlash(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  auto prog = theory_Progression("Bm G D A Bm");
  Impact(out, part.start, 35);
  w.Stabs(prog, "X", 0, 0.25, 59, 78, 4, Voice::Pluck, 0.9, 3, 0.9);
  w.Chords(prog, 0, 20, 55, 74, 4, Voice::Pad, 0.55, 0.4);
  w.Bass(prog, "R.R.O.R.R.R.O.R.", 0, 20, 33, 0.75, 0.4);
  w.Arp(prog, "012345432101", 0, 20, 62, Voice::Pluck, 0.3, 1.2, 0.55, 3);
  w.Drums(Voice::Kick, "X...x...X...x...", 0, 20, 0.9);
  w.Drums(Voice::Clap, "....X.......X...", 0, 20, 0.7);
  w.Drums(Voice::HatClosed, "xox", 0, 20, 0.45, 0.3, 60, 3);
  // Theme A (16 beats) plus a four-beat tail fills the 20 beats exactly. A transposition of -3
  // moves it to B minor, and the bell's +9 is the same shift an octave up.
  w.Melody(std::string(kThemeA) + " A4:6 D5:2 E5:4 F5:4", 0, Voice::Lead, -3, 0.85, 0.94, 0.55, 0, true);
  w.Melody(std::string(kThemeA) + " A4:6 D5:2 E5:4 F5:4", 0, Voice::Bell, 9, 0.25, 0.8, 0.5, 0.3);
}

void BaletkyBurst(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  // The final chord carries a length of 3 after the colon, so the progression fits the part's 15
  // beats.
  auto prog = theory_Progression("G A Bm F#:3");
  // 60 sixteenths, or 15 beats, the length of the part. The lead plays it an octave below the
  // bell.
  constexpr const char* kTurn = "B5:4 D6:4 G5:8 A5:4 C#6:4 E6:8 D6:6 C#6:2 B5:4 F#5:4 A#5:12";
  Impact(out, part.start, 31);
  w.Stabs(prog, "X", 0, 0.25, 59, 78, 4, Voice::Pluck, 0.9, 3, 0.9);
  w.Chords(prog, 0, 15, 55, 74, 4, Voice::Pad, 0.6, 0.5);
  w.Bass(prog, "R.R.O.R.R.R.O.R.", 0, 15, 31, 0.8, 0.45);
  w.Arp(prog, "012345432101", 0, 15, 62, Voice::Pluck, 0.3, 1.2, 0.6, 3);
  w.Drums(Voice::Kick, "X...x...X...x...", 0, 15, 0.95);
  w.Drums(Voice::Clap, "....X.......X...", 0, 15, 0.7);
  w.Drums(Voice::HatClosed, "xox", 0, 15, 0.5, 0.3, 60, 3);
  w.Melody(kTurn, 0, Voice::Lead, -12, 0.8, 0.94, 0.55, 0, true);
  w.Melody(kTurn, 0, Voice::Bell, 0, 0.4, 0.8, 0.5, 0.3);
}

// The mine: a drone, a heavy broken beat, metal striking metal, water dripping in the dark.
void Sachta(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  auto prog = theory_Progression("Dm Eb Dm Eb Bb C Dm Dm Dm Eb Dm Eb Gm A Dm Dm A7");
  constexpr const char* kDrips = "-:6 D6:2 -:5 A5:3 -:3 F6:1 -:8 E6:2 -:4 A5:2 -:2";
  constexpr const char* kDark =
      "A4:12 G4:2 F4:2 G4:8 Bb4:8 A4:16 G4:8 Eb5:8 D5:12 C5:4 E5:8 G5:8 F5:16 D5:16 "
      "A4:12 G4:2 F4:2 G4:8 Bb4:8 A4:12 F4:4 G4:8 Eb5:8 D5:8 Bb4:8 C#5:8 E5:8 D5:16 D5:16";
  Impact(out, part.start, 26);
  // The low drone runs through all 64 beats, and a second one a fifth above (38 to 45) joins at
  // the halfway point.
  w.Add(Voice::Drone, 0, 64, 38, 0.8, 0, 0.4);
  w.Add(Voice::Drone, 32, 32, 45, 0.45, 0, 0.6);
  w.Drums(Voice::Kick, "X.....X...X..x..", 0, 64, 1.0);
  w.Drums(Voice::Clap, "........X.......", 0, 64, 0.85);
  w.Drums(Voice::Rim, "..x...x...x...xx", 0, 64, 0.4, 0.35);
  w.Drums(Voice::HatClosed, "oxgx", 16, 64, 0.4, -0.3);
  w.Drums(Voice::Tom, "......x.......x.", 0, 64, 0.25, -0.4, 43);
  w.Bass(prog, "R.R.R.R.R.R.R.R.", 0, 64, 33, 0.75, 0.6);
  w.Chords(prog, 0, 64, 48, 67, 3, Voice::Pad, 0.45, 0.15);
  // Each drip figure runs 38 sixteenths (9.5 beats) but starts every 8 beats, so the repeats
  // overlap. The pan cycles with bar % 5: bars 0, 2, 4 and 6 give -0.2, 0, 0.2 and -0.1.
  for (int bar = 0; bar < 16; bar += 2) w.Melody(kDrips, 4.0 * bar, Voice::Bell, 0, 0.25, 0.4, 0.15, 0.1 * (bar % 5) - 0.2);
  // kDark adds up to 256 sixteenths, or 64 beats, so it ends where the four-beat fill begins.
  w.Melody(kDark, 0, Voice::Lead, 0, 0.78, 0.96, 0.28, 0, true);
  w.Chords(prog, 64, 68, 50, 69, 4, Voice::Pad, 0.5, 0.35);
  // Eight toms over the last two beats, stepping down from 50, under the riser and the last chord.
  TomFill(w, 66, 68, 50, 0.7, 4);
  w.Add(Voice::Riser, 64, 4, 60, 0.7);
}

// The lift: lounge music, as lifts have; after the flash the theme in lounge clothes, and then
// the tape stop (the part's notes go to the stopped list and run on past the fade).
void Vytah(std::vector<Note>& out, const Part& part) {
  // score_Compose passes score.stopped as `out`, so these notes sound only through the tape stop,
  // and up to its end.
  Writer w(out, part);
  auto prog = theory_Progression("Dm9 G13 Cmaj9 A7 Dm9 G13 Em7:2 A7:2 Dm9:2 G7:2");
  constexpr const char* kTune =
      "-:2 A5:2 C6:2 A5:2 F5:4 E5:4 D5:6 E5:2 F5:4 G5:4 E5:12 D5:2 E5:2 C#5:8 E5:4 G5:4 "
      "F5:6 E5:2 D5:4 A5:4 G5:6 F5:2 E5:4 D5:4 E5:4 G5:4 C#5:4 E5:4 D5:8 B4:8";
  // Two short bell tones 0.6 beats apart open the part before the impact.
  w.Add(Voice::Bell, 0, 0.5, 88, 0.6, -0.2, 0.8);
  w.Add(Voice::Bell, 0.6, 1, 84, 0.6, 0.2, 0.8);
  Impact(out, part.start, 38);
  w.Stabs(prog, "x..x..x...x..x..", 0, 32, 57, 74, 4, Voice::Piano, 0.5, 0.8, 0.4);
  w.Bass(prog, "R-----5-R-----5-", 0, 32, 33, 0.65, 0.2);
  w.Drums(Voice::Kick, "X.......X.......", 0, 32, 0.65);
  w.Drums(Voice::Rim, "x..x..x...x.x...", 0, 32, 0.45, 0.3);
  w.Drums(Voice::Shaker, "xoox", 0, 32, 0.4, -0.3);
  w.Chords(prog, 0, 32, 55, 72, 3, Voice::Pad, 0.25, 0.15);
  w.Melody(kTune, 0, Voice::Whistle, 0, 0.75, 0.92, 0.5, -0.1, true);
}

void VytahFlash(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  auto prog = theory_Progression(theory_Repeat("Dm9 Bbmaj7 Fmaj7 C", 2) + " Dm9 Dm9");
  Impact(out, part.start, 38);
  w.Stabs(prog, "X", 0, 0.25, 57, 76, 4, Voice::Piano, 0.8, 3, 0.8);
  // Written to beat 40 although the part has 32, so the band keeps playing past the fade into the
  // tape stop, which slows it down.
  w.Stabs(prog, "x..x..x...x..x..", 0, 40, 57, 74, 4, Voice::Piano, 0.5, 0.8, 0.45);
  w.Bass(prog, "R-.5-.R.R-.5-.O.", 0, 40, 33, 0.75, 0.35);
  w.Drums(Voice::Kick, "X...x...X...x...", 0, 40, 0.9);
  w.Drums(Voice::Clap, "....X.......X...", 0, 40, 0.65);
  w.Drums(Voice::HatOpen, "..x.", 0, 40, 0.3, -0.3);
  w.Drums(Voice::Shaker, "xoox", 0, 40, 0.4, 0.3);
  w.Drums(Voice::Rim, "x..x..x...x.x...", 0, 40, 0.35, 0.3);
  w.Chords(prog, 0, 40, 55, 72, 3, Voice::Pad, 0.35, 0.3);
  // Theme A and B plus a D held for 32 sixteenths make 40 beats, matching the other layers.
  w.Melody(std::string(kThemeA) + " " + kThemeB + " D5:32", 0, Voice::Lead, 0, 0.8, 0.94, 0.45, 0, true);
}

// The cinema: a piano playing to an old film, the projector ticking, the crackle of the sound.
void Kino(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  auto prog = theory_Progression("F Am Bb C F Dm Gm C F");
  constexpr const char* kSong =
      "C5:4 F5:4 A5:6 G5:2 E5:8 C5:8 D5:4 F5:4 Bb5:6 A5:2 G5:12 -:4 "
      "A5:4 G5:4 F5:4 C5:4 D5:4 E5:4 F5:4 A5:4 G5:6 F5:2 D5:4 Bb4:4 C5:4 E5:4 G5:4 Bb5:4 A5:16";
  // The crackle is in seconds and lasts half a second past the part's end.
  out.push_back({Voice::Crackle, part.start, part.end - part.start + 0.5, 60, 1, 0, 0, 0.5});
  w.Drums(Voice::HatClosed, "xgog", 0, 36, 0.18, 0.4, 60, 4, 0.1);
  for (int bar = 0; bar < 9; bar++) {
    const Chord& chord = theory_ChordAt(prog, 4.0 * bar).chord;
    // Folds each bar's chord root into 41..52, as Bass does. A root of 53 becomes 41, and 57
    // becomes 45.
    int root = 41 + ((chord.root - 41) % 12 + 12) % 12;
    // One beat per bar, except the last bar, whose root is held the full four beats.
    w.Add(Voice::Piano, 4.0 * bar, bar == 8 ? 4 : 1, root, 0.55, -0.2, 0.3);
  }
  // Chords on beats 1, 2 and 3 of each bar, three sixteenths long, under the root played on beat
  // 0.
  w.Stabs(prog, "....x...x...x...", 0, 32, 55, 67, 3, Voice::Piano, 0.38, 3, 0.3);
  w.Chords(prog, 32, 36, 53, 69, 4, Voice::Piano, 0.45, 0.35);
  w.Chords(prog, 0, 36, 53, 72, 3, Voice::Pad, 0.3, 0.12);
  w.Melody(kSong, 0, Voice::Piano, 0, 0.8, 1.0, 0.5, 0.15);
}

// The end: the theme once more with everything, a last chord that rings out.
void Outtro(std::vector<Note>& out, const Part& part) {
  Writer w(out, part);
  auto prog = theory_Progression(theory_Repeat("Dm Bb F C", 3) + " Bb C Dm:12");
  Impact(out, part.start, 38, 0.85);
  w.Chords(prog, 0, 56, 50, 72, 4, Voice::Pad, 0.6, 0.4);
  w.Bass(prog, "R.R.O.R.R.R.O.R.", 0, 48, 33, 0.8, 0.45);
  w.Bass(prog, "R-------R-------", 48, 56, 33, 0.75, 0.3);
  w.Arp(prog, "0213", 0, 56, 62, Voice::Pluck, 0.3, 0.9, 0.5);
  w.Arp(prog, "0..2..4..3..2...", 0, 16, 74, Voice::Bell, 0.3, 3, 0.6);
  w.Drums(Voice::Kick, "X...x...X...x...", 0, 48, 0.95);
  w.Drums(Voice::HatClosed, "xo.o", 0, 48, 0.5, 0.3);
  w.Drums(Voice::HatOpen, "..x.", 16, 48, 0.3, -0.3);
  w.Drums(Voice::Clap, "....X.......X...", 16, 48, 0.7);
  w.Drums(Voice::Kick, "X.........x.....", 48, 56, 0.85);
  w.Drums(Voice::Snare, "........X.......", 48, 54, 0.7);
  w.Drums(Voice::Snare, "x.x.xxXX", 54, 56, 0.6);
  w.Melody(std::string(kThemeA) + " " + kThemeB, 16, Voice::Lead, 0, 0.85, 0.94, 0.5, 0, true);
  w.Melody(std::string(kThemeA) + " " + kThemeB, 16, Voice::Bell, 12, 0.22, 0.7, 0.5, 0.3);
  w.Melody("D5:8 F5:8 E5:8 G5:8", 48, Voice::Lead, 0, 0.8, 0.96, 0.4, 0, true);
  // The last chord, held to the end of the show and left to die away.
  double last = 56, hold = 12 + 1.0 / w.Beat();
  // Impact takes seconds, so the beat is converted with At first.
  Impact(out, w.At(last), 26);
  for (const char* name : {"D3", "A3", "E4", "F4", "A4"})
    w.Add(Voice::Pad, last, hold, theory_Pitch(name), 0.7, 0, 0.35);
  for (const char* name : {"D5", "A5", "F6"}) w.Add(Voice::Bell, last, 4, theory_Pitch(name), 0.4, 0.2, 0.9);
  w.Chords(prog, last, last + 4, 57, 74, 4, Voice::Piano, 0.6, 0.5);
  w.Add(Voice::Bass, last, 8, 26, 0.7, 0, 0.1);
}

}  // namespace

bool score_ReadMarks(const shw_Show& show, score_Marks& marks, std::string& error) {
  // Finds the first scene whose section matches and stores its converted start in `mark`.
  // Otherwise it writes the error and reports failure.
  auto start = [&](const char* section, double& mark) {
    for (const shw_Scene& scene : show.scenes)
      if (scene.section == section) return mark = shw_Position(scene.start), true;
    error = std::string("the show has no scene '") + section + "'";
    return false;
  };
  // The flashes race the scene clock at 4, the bursts at 10; each of the four is a part's cut.
  size_t flashes = 0, bursts = 0;
  // Speeds are taken in show order. Only the first flash.size() speeds of factor 4 and the first
  // burst.size() of factor 10 are kept, and any beyond those are ignored.
  for (const shw_Speed& speed : show.speeds) {
    if (speed.factor == 4 && flashes < marks.flash.size()) marks.flash[flashes++] = shw_Position(speed.at);
    if (speed.factor == 10 && bursts < marks.burst.size()) marks.burst[bursts++] = shw_Position(speed.at);
  }
  // Marks already written stay in `marks` when this returns false.
  if (flashes < marks.flash.size() || bursts < marks.burst.size()) {
    error = "the show needs four flashes (speed 4) and four bursts (speed 10)";
    return false;
  }
  // Only the first fade is used: its position is the tape stop's start, and its duration sets how
  // fast the stop slows.
  if (show.fades.empty() || !show.end) {
    error = "the show needs a fade and an end";
    return false;
  }
  marks.fade = shw_Position(show.fades.front().at);
  marks.fadeSeconds = show.fades.front().over;
  marks.end = shw_Position(*show.end);
  // The scenes are looked up in this order and the chain stops at the first one missing, so the
  // error names that scene.
  return start("vlak.plg", marks.vlak) && start("horal.plg", marks.horal) && start("panaca.plg", marks.panaca) &&
         start("vlek.plg", marks.vlek) && start("baletky.plg", marks.baletky) && start("sachta.plg", marks.sachta) &&
         start("vytah.plg", marks.vytah) && start("kino.plg", marks.kino) && start("outtro.plg", marks.outtro);
}

Score score_Compose(const score_Marks& m) {
  Score score;
  // Each part runs from one mark to the next, so the marks must increase in this order. A beat
  // count of 0 marks the parts that are written in absolute seconds.
  score.parts = {
      {"intro", 0, Seconds(m.vlak), 64},
      {"vlak", Seconds(m.vlak), Seconds(m.horal), 48},
      {"horal", Seconds(m.horal), Seconds(m.flash[0]), 32},
      {"horal flash", Seconds(m.flash[0]), Seconds(m.burst[0]), 28},
      {"break", Seconds(m.burst[0]), Seconds(m.burst[1]), 0},
      {"roll", Seconds(m.burst[1]), Seconds(m.panaca), 0},
      {"panaca", Seconds(m.panaca), Seconds(m.vlek), 68},
      {"vlek", Seconds(m.vlek), Seconds(m.flash[1]), 32},
      {"vlek flash", Seconds(m.flash[1]), Seconds(m.baletky), 32},
      {"baletky", Seconds(m.baletky), Seconds(m.flash[2]), 32},
      {"baletky flash", Seconds(m.flash[2]), Seconds(m.burst[2]), 20},
      {"baletky burst", Seconds(m.burst[2]), Seconds(m.burst[3]), 15},
      {"roll", Seconds(m.burst[3]), Seconds(m.sachta), 0},
      {"sachta", Seconds(m.sachta), Seconds(m.vytah), 68},
      {"vytah", Seconds(m.vytah), Seconds(m.flash[3]), 32},
      {"vytah flash", Seconds(m.flash[3]), Seconds(m.fade), 32},
      {"tape stop", Seconds(m.fade), Seconds(m.kino), 0},
      {"kino", Seconds(m.kino), Seconds(m.outtro), 36},
      {"outtro", Seconds(m.outtro), Seconds(m.end), 68},
  };
  const std::vector<Part>& p = score.parts;
  std::vector<Note>& n = score.notes;
  Intro(n, p[0]);
  Vlak(n, p[1]);
  Horal(n, p[2]);
  HoralFlash(n, p[3]);
  // The break is given the end of the roll part, p[5], so its held chord, bass and riser last
  // through the roll.
  Break(n, p[4], p[5].end);
  RollInto(n, p[5], 16);
  Panaca(n, p[6]);
  Vlek(n, p[7]);
  VlekFlash(n, p[8]);
  Baletky(n, p[9]);
  BaletkyFlash(n, p[10]);
  BaletkyBurst(n, p[11]);
  RollInto(n, p[12], 18);
  Sachta(n, p[13]);
  // Both lift parts write into score.stopped, and the tape stop part, p[16], gets no notes of its
  // own.
  Vytah(score.stopped, p[14]);
  VytahFlash(score.stopped, p[15]);
  Kino(n, p[17]);
  Outtro(n, p[18]);

  // A rate that falls by 1 / fadeSeconds each second reaches zero exactly when the fade ends. With
  // a 2 s fade, the music runs at half speed 1 s after the stop begins.
  score.stop = {p[16].start, p[16].end, 1 / m.fadeSeconds};
  // Eighteen accents, one at the start of each part after the intro.
  for (double mark : {m.vlak, m.horal, m.flash[0], m.burst[0], m.burst[1], m.panaca, m.vlek, m.flash[1], m.baletky, m.flash[2], m.burst[2],
                      m.burst[3], m.sachta, m.vytah, m.flash[3], m.fade, m.kino, m.outtro})
    score.accents.push_back(Seconds(mark));
  // The last chord's extra second and its decay fit inside this tail.
  score.length = Seconds(m.end) + kTail;
  return score;
}
