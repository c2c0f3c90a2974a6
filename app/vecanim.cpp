// Sections: reading the description (words, positions, statements); writing the file.
#include "app/vecanim.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/command.h"
#include "render3d/fill.h"

namespace {

// The counts written are this limit at most, because each stored count is one more than the number
// of entries.
constexpr int32_t kMaxSlots = 32767;  // counts are signed 16-bit numbers

struct Position {
  int16_t x, y;
};

// A point's positions, one per keyframe.
using Track = std::vector<Position>;

struct Model {
  int32_t keyframes = 0;
  // AddPoint returns size after push_back, so the first point is numbered 1.
  std::vector<Track> points;                  // point i + 1 of the file
  std::map<std::string, int32_t> names;       // point numbers by name
  std::vector<std::vector<int32_t>> polygons;  // corner point numbers
};

// A fault in the description, reported with its line.
struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// from_chars must consume the whole text and the range is inclusive; "12a" fails, and so does
// "+5", because from_chars accepts no leading plus.
int32_t Integer(std::string_view text, int32_t low, int32_t high, const char* what) {
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    throw Fault(std::string(what) + " '" + std::string(text) + "' is not a whole number from " + std::to_string(low) +
                " to " + std::to_string(high));
  return value;
}

// position -> X ',' Y;  track -> position { '/' position }  (1 or K positions)
Track ReadTrack(const std::string& text, int32_t keyframes) {
  Track track;
  std::string_view rest = text;
  for (;;) {
    std::string_view one = rest.substr(0, rest.find('/'));
    size_t comma = one.find(',');
    if (comma == std::string_view::npos) throw Fault("'" + std::string(one) + "' is no position X,Y");
    track.push_back({int16_t(Integer(one.substr(0, comma), -32768, 32767, "coordinate")),
                     int16_t(Integer(one.substr(comma + 1), -32768, 32767, "coordinate"))});
    // With no '/' left, find gives npos and the part is the whole rest, which ends the loop.
    if (one.size() == rest.size()) break;
    rest.remove_prefix(one.size() + 1);
  }
  if (track.size() == 1) return Track(size_t(keyframes), track.front());
  if (track.size() != size_t(keyframes))
    throw Fault("'" + text + "' gives " + std::to_string(track.size()) + " positions for " +
                std::to_string(keyframes) + " keyframes");
  return track;
}

int32_t AddPoint(Model& model, Track track) {
  // The check fails once 32766 points exist, so the count written (points + 1) stays at or below
  // 32767.
  if (model.points.size() + 2 > size_t(kMaxSlots)) throw Fault("more than 32766 points");
  model.points.push_back(std::move(track));
  return int32_t(model.points.size());
}

// corner -> NAME | track
int32_t Corner(Model& model, const std::string& word) {
  // A word with a comma is an unnamed point added anew each time it appears; any other word must
  // be a name defined earlier.
  if (word.find(',') != std::string::npos) return AddPoint(model, ReadTrack(word, model.keyframes));
  auto named = model.names.find(word);
  if (named == model.names.end()) throw Fault("no point named '" + word + "'");
  return named->second;
}

void AddPolygon(Model& model, std::vector<int32_t> corners) {
  if (model.polygons.size() + 2 > size_t(kMaxSlots)) throw Fault("more than 32766 polygons and lines");
  model.polygons.push_back(std::move(corners));
}

// statement -> 'keyframes' K | 'point' NAME track | 'polygon' corner{3,100} | 'line' corner{2,}
void Statement(Model& model, const std::vector<std::string>& words) {
  const std::string& verb = words[0];
  if (verb == "keyframes") {
    // It must be the first statement and may appear only once; the upper limit keeps K + 1 frames
    // within signed 16 bits.
    if (model.keyframes) throw Fault("'keyframes' is given twice");
    if (words.size() != 2) throw Fault("write 'keyframes K'");
    model.keyframes = Integer(words[1], 1, kMaxSlots - 1, "keyframe count");
    return;
  }
  if (!model.keyframes) throw Fault("the description must begin with 'keyframes K'");
  if (verb == "point") {
    if (words.size() != 3) throw Fault("write 'point NAME X,Y' or 'point NAME X,Y/X,Y/...'");
    // A name containing ',' or '/' would be read as a track when used as a corner, so it is
    // refused.
    if (words[1].find_first_of(",/") != std::string::npos) throw Fault("'" + words[1] + "' is no name");
    if (model.names.count(words[1])) throw Fault("point '" + words[1] + "' is defined twice");
    model.names[words[1]] = AddPoint(model, ReadTrack(words[2], model.keyframes));
  } else if (verb == "polygon") {
    // The corner count is words.size() - 1, from 3 to fill_MaxCorners.
    if (words.size() < 4 || words.size() - 1 > fill_MaxCorners) throw Fault("a polygon has 3 to 100 corners");
    std::vector<int32_t> corners;
    for (size_t i = 1; i < words.size(); i++) corners.push_back(Corner(model, words[i]));
    AddPolygon(model, std::move(corners));
  } else if (verb == "line") {
    if (words.size() < 3) throw Fault("a line has at least 2 corners");
    std::vector<int32_t> corners;
    for (size_t i = 1; i < words.size(); i++) corners.push_back(Corner(model, words[i]));
    // n corners make n - 1 two-corner entries: "line a b c" gives {a,b} and {b,c}.
    for (size_t i = 0; i + 1 < corners.size(); i++) AddPolygon(model, {corners[i], corners[i + 1]});
  } else {
    throw Fault("unknown statement '" + verb + "' (keyframes, point, polygon or line)");
  }
}

// ---- Writing ---------------------------------------------------------------------------------

void Put(std::string& bytes, int32_t value) {
  // Going through int16_t keeps two's complement: -1 is written as ff ff.
  auto word = uint16_t(int16_t(value));
  bytes.push_back(char(word & 0xff));
  bytes.push_back(char(word >> 8));
}

std::string Write(const Model& model) {
  std::string bytes;
  int32_t frames = model.keyframes + 1;
  Put(bytes, frames);
  Put(bytes, int32_t(model.points.size()) + 1);
  Put(bytes, int32_t(model.polygons.size()) + 1);
  for (const Track& track : model.points) {
    // Each point gets a 0 followed by its K x values, then a 0 followed by its K y values.
    Put(bytes, 0);  // slot 0 holds the morph, not a keyframe
    for (const Position& at : track) Put(bytes, at.x);
    Put(bytes, 0);
    for (const Position& at : track) Put(bytes, at.y);
  }
  for (const std::vector<int32_t>& corners : model.polygons) {
    // Each entry is its corner count followed by its 1-based point numbers.
    Put(bytes, int32_t(corners.size()));
    for (int32_t point : corners) Put(bytes, point);
  }
  return bytes;
}

}  // namespace

va_Result va_Build(std::string_view description) {
  Model model;
  std::istringstream in{std::string(description)};
  int lineNumber = 0;
  // The build stops at the first fault and reports its line; line numbers count blank and comment
  // lines as well.
  for (std::string line; std::getline(in, line);) {
    lineNumber++;
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    try {
      Statement(model, words);
    } catch (const Fault& fault) {
      return {{}, fault.what(), lineNumber};
    }
  }
  if (!model.keyframes) return {{}, "no 'keyframes K' statement", 0};
  return {Write(model), {}};
}

void cmd_Vecanim(const std::string& descPath, const std::string& outPath) {
  std::ifstream in(descPath, std::ios::binary);
  if (!in) throw cmd_Failure("can't read '" + descPath + "'");
  std::stringstream text;
  text << in.rdbuf();
  va_Result result = va_Build(text.str());
  if (!result.error.empty())
    throw cmd_Failure(descPath + ":" + (result.line ? std::to_string(result.line) + ":" : "") + " " + result.error);
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out.write(result.bytes.data(), std::streamsize(result.bytes.size()));
  // The stream is closed before it is checked, so a failure while flushing on close also counts as
  // a write error.
  out.close();
  if (!out) throw cmd_Failure("can't write '" + outPath + "'");
}
