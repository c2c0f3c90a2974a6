// Sections: words and numbers; times and lengths; the statements, one function each with its form
// above it; resolving the scenes' starts; loading and formatting.
#include "platform/show_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/words.h"

namespace {

// ---- Words and numbers -------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line without its comment, split at blanks.
std::vector<std::string_view> Split(std::string_view line) {
  // Everything from the first '#' on is a comment, even inside a title or file name, so those can
  // never contain '#'.
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> words;
  // Runs of blanks are skipped, so several spaces or tabs between words never give empty words.
  for (size_t at = 0; at < line.size();) {
    while (at < line.size() && IsBlank(line[at])) at++;
    size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) end++;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// The text after the first word, without its comment and the blanks around it.
std::string_view Rest(std::string_view line) {
  // Skips leading blanks, the first word and the blanks after it, then trims blanks at the end:
  // "title  My Show  # x" gives "My Show".
  line = line.substr(0, line.find('#'));
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) at++;
  while (at < line.size() && !IsBlank(line[at])) at++;
  while (at < line.size() && IsBlank(line[at])) at++;
  size_t end = line.size();
  while (end > at && IsBlank(line[end - 1])) end--;
  return line.substr(at, end - at);
}

// A plain decimal number: digits with at most one point, no sign and no exponent.
std::optional<double> Decimal(std::string_view word) {
  double value = 0;
  // The sign is refused here so that the range checks and error messages see only plain digits.
  if (word.empty() || word.front() == '+' || word.front() == '-') return std::nullopt;
  // The fixed format refuses exponents, and the whole word must be consumed: "2x" and "1e3" both
  // fail.
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// " (did you mean 'x'?)" for the closest of the words within two edits, or nothing.
template <class Words>
std::string Suggest(std::string_view word, const Words& words) {
  std::string_view best;
  // Starting at 3 keeps only words within two edits; the strict comparison keeps the first of
  // equally close candidates.
  size_t bestDistance = 3;
  for (std::string_view candidate : words) {
    size_t distance = wrd_Distance(word, candidate);
    if (distance < bestDistance) best = candidate, bestDistance = distance;
  }
  return best.empty() ? std::string() : " (did you mean '" + std::string(best) + "'?)";
}

// Cut to 40 characters, so a long bad word cannot swamp the message.
std::string Quoted(std::string_view word) { return "'" + std::string(word.substr(0, 40)) + "'"; }

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

// ---- The reader --------------------------------------------------------------------------------

class Reader {
 public:
  // The reader fills the caller's show and appends to the caller's problem list; it owns neither.
  Reader(shw_Show& show, std::vector<shw_Problem>& problems) : show_(show), problems_(problems) {}

  void Line(int number, std::string_view text);
  void Resolve();
  bool ok() const { return errors_ == 0; }

 private:
  using Words = std::vector<std::string_view>;
  struct Statement {
    std::string_view word;
    void (Reader::*read)(const Words& words, std::string_view text);
  };
  // Each statement's first word with the member function that reads the rest of its line.
  static const std::array<Statement, 9> kStatements;

  // Every error counts toward ok(); warnings are reported but never make the show fail.
  void Error(int line, std::string message) {
    problems_.push_back({line, true, std::move(message)});
    errors_++;
  }
  void Warning(int line, std::string message) { problems_.push_back({line, false, std::move(message)}); }
  // Reports against the line being read, which Line sets before dispatching.
  void Problem(std::string message) { Error(line_, std::move(message)); }

  bool Once(std::string_view word, int& seen);
  std::optional<double> Time(const Words& words, size_t& at);
  std::optional<double> Length(const Words& words, size_t& at);
  std::optional<double> Clock(std::string_view word);
  std::optional<double> Number(std::string_view word, std::string_view what, double least, double most);
  bool NeedTempo(std::string_view what);
  bool Expect(const Words& words, size_t at, std::string_view word, std::string_view what);
  bool NoMore(const Words& words, size_t at);

  void Title(const Words& words, std::string_view text);
  void Music(const Words& words, std::string_view text);
  void Tempo(const Words& words, std::string_view text);
  void Meter(const Words& words, std::string_view text);
  void LeadIn(const Words& words, std::string_view text);
  void Scene(const Words& words, std::string_view text);
  void Speed(const Words& words, std::string_view text);
  void Fade(const Words& words, std::string_view text);
  void End(const Words& words, std::string_view text);

  void ResolveStarts();
  void CheckEvents();

  shw_Show& show_;
  std::vector<shw_Problem>& problems_;
  int errors_ = 0;
  int line_ = 0;
  // The line each statement that may stand once was first seen on (0: not yet).
  int titleLine_ = 0, musicLine_ = 0, tempoLine_ = 0, meterLine_ = 0, leadInLine_ = 0;
  // Parallel to show_.scenes, one entry per accepted scene, so ResolveStarts can pair them by
  // index.
  std::vector<std::optional<double>> at_;  // each scene's "at", as written
  // Copied into the tempo when its line is read, which is why 'meter' must stand above 'tempo'.
  int meter_ = 4;
};

const std::array<Reader::Statement, 9> Reader::kStatements = {{
    {"title", &Reader::Title}, {"music", &Reader::Music}, {"tempo", &Reader::Tempo}, {"meter", &Reader::Meter},
    {"lead-in", &Reader::LeadIn}, {"scene", &Reader::Scene}, {"speed", &Reader::Speed}, {"fade", &Reader::Fade},
    {"end", &Reader::End},
}};

void Reader::Line(int number, std::string_view text) {
  line_ = number;
  Words words = Split(text);
  if (words.empty()) return;
  // Case-sensitive exact match on the first word; the statement's function gets the split words
  // and the raw line.
  for (const Statement& statement : kStatements)
    if (words.front() == statement.word) return (this->*statement.read)(words, text);
  // Only on an unknown word are the statement words collected, as the candidate list for a
  // suggestion.
  std::array<std::string_view, kStatements.size()> known;
  std::transform(kStatements.begin(), kStatements.end(), known.begin(), [](const Statement& s) { return s.word; });
  Problem("unknown word " + Quoted(words.front()) + Suggest(words.front(), known));
}

bool Reader::Once(std::string_view word, int& seen) {
  // seen holds the line where the statement first stood; line numbers start at 1, so 0 always
  // means not yet.
  if (seen) {
    Problem("'" + std::string(word) + "' is given twice (first on line " + std::to_string(seen) + ")");
    return false;
  }
  seen = line_;
  return true;
}

bool Reader::NoMore(const Words& words, size_t at) {
  // at is the index of the first word the statement did not consume.
  if (at >= words.size()) return true;
  Problem("unexpected " + Quoted(words[at]) + " after the " + std::string(words.front()) + " line's end");
  return false;
}

bool Reader::Expect(const Words& words, size_t at, std::string_view word, std::string_view what) {
  // On failure the message names the word found there, or nothing when the line ended first.
  if (at < words.size() && words[at] == word) return true;
  Problem(std::string(what) + " needs '" + std::string(word) + "'" +
          (at < words.size() ? ", not " + Quoted(words[at]) : ""));
  return false;
}

std::optional<double> Reader::Number(std::string_view word, std::string_view what, double least, double most) {
  std::optional<double> value = Decimal(word);
  if (!value) {
    Problem(std::string(what) + " must be a number such as 2 or 0.5, not " + Quoted(word));
  } else if (*value < least || *value > most) {
    char range[64];
    std::snprintf(range, sizeof range, " must lie within %g-%g", least, most);
    Problem(std::string(what) + range + ", not " + Quoted(word));
    value.reset();
  }
  return value;
}

bool Reader::NeedTempo(std::string_view what) {
  if (show_.tempo) return true;
  Problem(std::string(what) + " needs a tempo: put a line such as 'tempo 120' above it");
  return false;
}

// ---- Times and lengths ----------------------------------------------------------------------

// SECONDS | MINUTES:SECONDS
std::optional<double> Reader::Clock(std::string_view word) {
  size_t colon = word.find(':');
  // Plain seconds, from 0 up to shw_LatestTime.
  if (colon == std::string_view::npos) return Number(word, "a time", 0, shw_LatestTime);
  std::optional<double> minutes = Decimal(word.substr(0, colon)), seconds = Decimal(word.substr(colon + 1));
  // Minutes must be whole, seconds below 60 and at least two characters long: "1:05" passes, "1:5"
  // and "1:60" fail. "1:02.5" gives 62.5 s.
  if (!minutes || !seconds || *minutes != std::floor(*minutes) || *seconds >= 60 || colon + 3 > word.size()) {
    Problem("a time must be seconds (31.5) or minutes and seconds (1:02.5), not " + Quoted(word));
    return std::nullopt;
  }
  double total = *minutes * 60 + *seconds;
  if (total > shw_LatestTime) {
    Problem("a time must lie within three hours, not " + Quoted(word));
    return std::nullopt;
  }
  return total;
}

// time -> SECONDS | MINUTES:SECONDS | "bar" N ["beat" B] | "beat" B
std::optional<double> Reader::Time(const Words& words, size_t& at) {
  if (at >= words.size()) {
    Problem("a time is missing at the line's end");
    return std::nullopt;
  }
  std::string_view word = words[at++];
  // Any other word is read as a clock time; only 'bar' and 'beat' use the tempo.
  if (word != "bar" && word != "beat") return Clock(word);
  // Lines are read in order, so a bar or beat time needs the tempo line above it.
  if (!NeedTempo(Quoted(word))) return std::nullopt;
  const shw_Tempo& tempo = *show_.tempo;
  double beat = 1;  // counted from 1
  if (word == "bar") {
    if (at >= words.size()) return Problem("'bar' needs a bar number"), std::nullopt;
    std::optional<double> bar = Number(words[at++], "a bar number", 1, 1e6);
    if (!bar) return std::nullopt;
    // Bars and beats count from 1: at meter 4, "bar 3 beat 2" gives beat (3 - 1) x 4 + 1 + 1 = 10.
    beat = (*bar - 1) * tempo.meter + 1;
    if (at < words.size() && words[at] == "beat") {
      if (++at >= words.size()) return Problem("'beat' needs a beat number"), std::nullopt;
      // The upper bound lets a fraction of the last beat through: at meter 4, beat 4.5 is
      // accepted, 5 is not.
      std::optional<double> within = Number(words[at++], "a beat number", 1, tempo.meter + 0.999999);
      if (!within) return std::nullopt;
      beat += *within - 1;
    }
  } else {
    if (at >= words.size()) return Problem("'beat' needs a beat number"), std::nullopt;
    std::optional<double> number = Number(words[at++], "a beat number", 1, 1e7);
    if (!number) return std::nullopt;
    beat = *number;
  }
  // With tempo 120 and first beat at 2 s, beat 10 lies at 2 + 9 x 60 / 120 = 6.5 s.
  double seconds = tempo.firstBeat + (beat - 1) * 60 / tempo.bpm;
  if (seconds > shw_LatestTime) return Problem("that time lies beyond three hours"), std::nullopt;
  return seconds;
}

// length -> SECONDS | MINUTES:SECONDS | N ("bars" | "bar" | "beats" | "beat")
std::optional<double> Reader::Length(const Words& words, size_t& at) {
  if (at >= words.size()) {
    Problem("a length is missing at the line's end");
    return std::nullopt;
  }
  std::string_view word = words[at++];
  // A length is counted only when the word after the number is a unit; otherwise the number is a
  // clock value.
  bool counted = at < words.size() && (words[at] == "bars" || words[at] == "bar" || words[at] == "beats" ||
                                       words[at] == "beat");
  if (!counted) return Clock(word);
  std::string_view unit = words[at++];
  if (!NeedTempo(Quoted(unit))) return std::nullopt;
  // A count of 0 is accepted here; scenes and fades refuse a zero length themselves.
  std::optional<double> count = Number(word, "a number of " + std::string(unit), 0, 1e7);
  if (!count) return std::nullopt;
  // "bar" and "bars" both count the meter's beats: "2 bars" at meter 4 and 120 beats a minute is 8
  // beats, 4 s.
  double beats = unit.starts_with("bar") ? *count * show_.tempo->meter : *count;
  double seconds = beats * 60 / show_.tempo->bpm;
  if (seconds > shw_LatestTime) return Problem("that length is longer than three hours"), std::nullopt;
  return seconds;
}

// ---- Statements ----------------------------------------------------------------------------------

// title TEXT
void Reader::Title(const Words&, std::string_view text) {
  if (!Once("title", titleLine_)) return;
  std::string_view title = Rest(text);
  if (title.empty()) return Problem("'title' needs the show's title after it");
  // Titles longer than 200 characters are cut, not refused.
  show_.title = std::string(title.substr(0, 200));
}

// music FILE | music none
void Reader::Music(const Words&, std::string_view text) {
  if (!Once("music", musicLine_)) return;
  // The line is kept even when the name below is refused.
  show_.musicLine = line_;
  std::string_view name = Rest(text);
  if (name.empty()) return Problem("'music' needs a file name (or 'none' for a silent show)");
  // 'none' marks a silent show by leaving the music name empty.
  if (name == "none") {
    show_.music.clear();
    return;
  }
  // The music is a file of the show's folder: a show handed on (tarnu web) carries it with it.
  bool leaves = name.front() == '/' || name == ".." || name.starts_with("../") || name.ends_with("/..") ||
                name.find("/../") != std::string_view::npos;
  // Absolute names and any '..' component are refused, so the name cannot point outside the show's
  // folder.
  if (leaves) return Problem("the music must be a file in the show's folder, not " + Quoted(name));
  if (name.size() > 255) return Problem("the music's file name is longer than 255 characters");
  show_.music = std::string(name);
}

// tempo BPM ["first-beat" TIME]
void Reader::Tempo(const Words& words, std::string_view) {
  if (!Once("tempo", tempoLine_)) return;
  if (words.size() < 2) return Problem("'tempo' needs the beats a minute, e.g. 'tempo 120'");
  std::optional<double> bpm = Number(words[1], "the tempo", 1, 1000);
  if (!bpm) return;
  shw_Tempo tempo;
  tempo.bpm = *bpm;
  // The meter is fixed into the tempo here; a later meter line is refused.
  tempo.meter = meter_;
  size_t at = 2;
  if (at < words.size()) {
    if (words[at] != "first-beat")
      return Problem("after the tempo comes 'first-beat TIME' or nothing, not " + Quoted(words[at]) +
                     Suggest(words[at], std::array<std::string_view, 1>{"first-beat"}));
    // A missing time passes an empty word, which Clock refuses with its own message.
    std::optional<double> first = Clock(at + 1 < words.size() ? words[++at] : std::string_view());
    if (!first) return;
    tempo.firstBeat = *first;
    // Steps past the time so NoMore checks what follows it.
    at++;
  }
  if (!NoMore(words, at)) return;
  // The tempo is stored only when the whole line is valid, so later bar and beat times never see a
  // half-read one.
  show_.tempo = tempo;
}

// meter BEATS
void Reader::Meter(const Words& words, std::string_view) {
  if (!Once("meter", meterLine_)) return;
  // The tempo already holds the meter it was given, so a meter below it would have no effect.
  if (show_.tempo) return Problem("'meter' must stand above the tempo line");
  if (words.size() < 2) return Problem("'meter' needs the beats a bar, e.g. 'meter 4'");
  std::optional<double> beats = Number(words[1], "the beats a bar", 1, 64);
  if (!beats || !NoMore(words, 2)) return;
  // The range check allows fractions; this refuses them, so 3.5 fails.
  if (*beats != double(int(*beats))) return Problem("the beats a bar must be a whole number");
  meter_ = int(*beats);
}

// lead-in LENGTH
void Reader::LeadIn(const Words& words, std::string_view) {
  if (!Once("lead-in", leadInLine_)) return;
  // Must come before the first scene, whose start ResolveStarts takes from the lead-in.
  if (!show_.scenes.empty()) return Problem("'lead-in' must stand above the first scene");
  size_t at = 1;
  std::optional<double> length = Length(words, at);
  if (!length || !NoMore(words, at)) return;
  show_.leadIn = *length;
}

// scene SECTION ["key" K] ["at" TIME] ["for" LENGTH], the options in any order
void Reader::Scene(const Words& words, std::string_view) {
  if (words.size() < 2) return Problem("'scene' needs the name of a section of the script, e.g. 'scene intro'");
  // The limit is tested before the name, so one more scene line reports the count whatever it
  // holds.
  if (show_.scenes.size() >= shw_MaxScenes) return Problem("more than 4096 scenes");
  std::string_view section = words[1];
  // The name is limited to 255 characters of letters, digits, '_', '.' and '-'.
  bool named = section.size() <= 255 && std::all_of(section.begin(), section.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
  });
  if (!named) return Problem("a section's name is letters, digits, '_', '.' and '-', not " + Quoted(section));
  shw_Scene scene;
  scene.section = std::string(section);
  scene.line = line_;
  std::optional<double> at;
  bool keyed = false;
  // Each option may stand once; a repeat fails its flag test and falls through to the error.
  for (size_t i = 2; i < words.size();) {
    std::string_view option = words[i++];
    if (option == "key" && !keyed) {
      if (i >= words.size() || words[i].size() != 1 || !std::isalnum(static_cast<unsigned char>(words[i][0])))
        return Problem("a scene's key is one letter or digit, e.g. 'key 3'");
      scene.key = words[i++][0];
      keyed = true;
    } else if (option == "at" && !at) {
      at = Time(words, i);
      if (!at) return;
    } else if (option == "for" && !scene.length) {
      scene.length = Length(words, i);
      if (!scene.length) return;
      // A counted length of 0 gets through Length, so it is refused here.
      if (*scene.length <= 0) return Problem("a scene's length must be above 0");
    } else {
      return Problem("a scene takes 'key K', 'at TIME' and 'for LENGTH' once each, not " + Quoted(option) +
                     Suggest(option, std::array<std::string_view, 3>{"key", "at", "for"}));
    }
  }
  // A key of 0 means no key, so only scenes that set one are compared.
  for (const shw_Scene& other : show_.scenes)
    if (scene.key && other.key == scene.key)
      return Problem("the key '" + std::string(1, scene.key) + "' is taken by the scene on line " +
                     std::to_string(other.line));
  show_.scenes.push_back(std::move(scene));
  // Pushed with the scene, so at_ and show_.scenes always have the same size.
  at_.push_back(at);
}

// speed FACTOR "at" TIME
void Reader::Speed(const Words& words, std::string_view) {
  // Speeds and fades share one limit.
  if (show_.speeds.size() + show_.fades.size() >= shw_MaxEvents) return Problem("more than 4096 speeds and fades");
  if (words.size() < 2) return Problem("'speed' needs the scene clock's new speed, e.g. 'speed 2 at 31.5'");
  std::optional<double> factor = Number(words[1], "a speed", 0, 1000);
  if (!factor || !Expect(words, 2, "at", "'speed " + std::string(words[1]) + "'")) return;
  size_t at = 3;
  std::optional<double> time = Time(words, at);
  if (!time || !NoMore(words, at)) return;
  // Only the last speed is compared, as the earlier ones are already in order; equal times pass.
  if (!show_.speeds.empty() && *time < show_.speeds.back().at)
    return Problem("this speed change comes before the one on line " + std::to_string(show_.speeds.back().line) +
                   ": times run backwards");
  // The factor is stored as a float.
  show_.speeds.push_back({*time, float(*factor), line_});
}

// fade "at" TIME ["over" LENGTH]
void Reader::Fade(const Words& words, std::string_view) {
  if (show_.speeds.size() + show_.fades.size() >= shw_MaxEvents) return Problem("more than 4096 speeds and fades");
  if (!Expect(words, 1, "at", "'fade'")) return;
  size_t at = 2;
  std::optional<double> time = Time(words, at);
  if (!time) return;
  shw_Fade fade;
  fade.at = *time;
  fade.line = line_;
  if (at < words.size()) {
    // The text ends in ';' because Expect appends " needs 'over'" and the word found.
    if (!Expect(words, at, "over", "after the fade's time comes 'over LENGTH' or nothing;")) return;
    at++;
    std::optional<double> over = Length(words, at);
    if (!over) return;
    if (*over <= 0) return Problem("a fade's length must be above 0");
    fade.over = *over;
  }
  if (!NoMore(words, at)) return;
  // Fades must not go backwards in time; equal times pass, as for speeds.
  if (!show_.fades.empty() && fade.at < show_.fades.back().at)
    return Problem("this fade comes before the one on line " + std::to_string(show_.fades.back().line) +
                   ": times run backwards");
  show_.fades.push_back(fade);
}

// end "at" TIME
void Reader::End(const Words& words, std::string_view) {
  // endLine serves as the seen flag, so End does not use Once.
  if (show_.endLine) return Problem("'end' is given twice (first on line " + std::to_string(show_.endLine) + ")");
  if (!Expect(words, 1, "at", "'end'")) return;
  size_t at = 2;
  std::optional<double> time = Time(words, at);
  if (!time || !NoMore(words, at)) return;
  show_.end = *time;
  show_.endLine = line_;
}

// ---- Resolving ---------------------------------------------------------------------------------

// The first scene starts the show, in the lead-in when there is one (and then lasts it, unless it
// says otherwise); every other scene starts at its time or where the one before it ends.
void Reader::ResolveStarts() {
  // Stops at the first error, since the starts after it would rest on a wrong one.
  std::vector<shw_Scene>& scenes = show_.scenes;
  for (size_t i = 0; i < scenes.size(); i++) {
    shw_Scene& scene = scenes[i];
    const std::optional<double>& at = at_[i];
    if (i == 0) {
      // The first scene may only be placed at time 0; a later start is refused.
      if (at && *at > 0)
        return Error(scene.line, "the first scene starts the show; to play it before the music, give a lead-in");
      // A lead-in of 4 s starts the first scene at -4 and, with no length of its own, makes it 4 s
      // long, so the next scene without 'at' starts at 0.
      scene.start = -show_.leadIn;
      if (show_.leadIn > 0 && !scene.length) scene.length = show_.leadIn;
      continue;
    }
    const shw_Scene& before = scenes[i - 1];
    if (at) {
      scene.start = *at;
    } else if (before.length) {
      scene.start = before.start + *before.length;
    } else {
      return Error(scene.line, "scene '" + scene.section +
                                   "' needs its start ('at TIME') or the length of the scene before it ('for LENGTH')");
    }
    // Starts must strictly increase; two scenes at the same time are refused.
    if (scene.start <= before.start)
      return Error(scene.line, "scene '" + scene.section + "' starts at " + Seconds(scene.start) +
                                   ", not after the scene before it (" + Seconds(before.start) +
                                   "): times run backwards");
    // This catches a first scene shorter than the lead-in: a 4 s lead-in and a 2 s first scene
    // would start the second at -2.
    if (scene.start < 0) return Error(scene.line, "only the first scene plays in the lead-in");
    if (scene.start > shw_LatestTime)
      return Error(scene.line, "scene '" + scene.section + "' starts at " + Seconds(scene.start) +
                                   ", beyond three hours");
  }
}

void Reader::CheckEvents() {
  const shw_Scene& last = show_.scenes.back();
  // Without an 'end' line the show ends where the last scene ends, when that lies after 0.
  if (!show_.end && last.length && last.start + *last.length > 0) show_.end = last.start + *last.length;
  if (show_.end && *show_.end > shw_LatestTime)
    return Error(show_.endLine ? show_.endLine : last.line,
                 "the show ends at " + Seconds(*show_.end) + ", beyond three hours");
  // The end must come after the last scene's start, and after 0 when that scene plays in the
  // lead-in.
  if (show_.end && *show_.end <= std::max(0.0, last.start))
    return Error(show_.endLine ? show_.endLine : last.line,
                 "the show ends at " + Seconds(*show_.end) + ", before its last scene starts (" +
                     Seconds(last.start) + ")");
  // Without a known end, speeds and fades cannot lie beyond it, so nothing is warned.
  if (!show_.end) return;
  for (const shw_Speed& speed : show_.speeds)
    if (speed.at >= *show_.end) Warning(speed.line, "this speed change comes after the show's end");
  for (const shw_Fade& fade : show_.fades)
    if (fade.at >= *show_.end) Warning(fade.line, "this fade comes after the show's end");
}

void Reader::Resolve() {
  // Errors from the lines would make the resolving report consequences of them as well.
  if (!ok()) return;  // what follows would only repeat the errors
  if (show_.scenes.empty()) return Error(0, "no scene: a show needs at least one 'scene SECTION' line");
  ResolveStarts();
  // Checking the end needs every scene's start, so it runs only when they all resolved.
  if (ok()) CheckEvents();
}

}  // namespace

bool shw_Parse(std::string_view text, shw_Show& show, std::vector<shw_Problem>& problems) {
  // The show is reset, but problems are appended to, so a caller may collect several files'
  // problems in one list.
  show = shw_Show();
  Reader reader(show, problems);
  int number = 0;
  // The <= runs a last line without a newline; empty text is read as one empty line.
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    reader.Line(++number, text.substr(at, end - at));
    at = end + 1;
  }
  reader.Resolve();
  return reader.ok();
}

bool shw_Load(const std::string& path, shw_Show& show, std::vector<shw_Problem>& problems) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    problems.push_back({0, true, "can't read the show file"});
    return false;
  }
  std::string text;
  char buffer[65536];
  // Binary mode keeps '\r', which IsBlank treats as a blank, so CRLF files read like LF ones; the
  // gcount test keeps the short final read.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    text.append(buffer, size_t(file.gcount()));
    // Checked after each chunk, so reading stops soon after the limit is passed.
    if (text.size() > shw_MaxBytes) {
      problems.push_back({0, true, "the show file is larger than 1 MB"});
      return false;
    }
  }
  return shw_Parse(text, show, problems);
}

std::string shw_Format(std::string_view file, const shw_Problem& problem) {
  std::string line(file);
  // Line numbers of 0 or less are left out: "show.txt: error: ..." against "show.txt:12: error:
  // ...".
  if (problem.line > 0) line += ":" + std::to_string(problem.line);
  return line + (problem.error ? ": error: " : ": warning: ") + problem.message;
}

int32_t shw_Position(double seconds) {
  constexpr double kFramesPerSecond = 44100;
  // Negative times count as 0; 1.5 s gives 66150 frames.
  double frames = std::round(std::max(0.0, seconds) * kFramesPerSecond);
  // Clamped to INT32_MAX / 4 before the multiplication by 4, so the result always fits in int32_t:
  // 66150 frames give 264600.
  return int32_t(std::min(frames, double(INT32_MAX / 4)) * 4);
}

std::string shw_SceneName(const shw_Scene& scene) {
  if (scene.key) return std::string(1, scene.key);
  std::string_view name = scene.section;
  // Without a key the name is the section, minus a ".plg" ending.
  if (name.ends_with(".plg")) name.remove_suffix(4);
  return std::string(name);
}
