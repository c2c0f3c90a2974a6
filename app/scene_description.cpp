/*
 * Parses the scene description text into a SceneDescription, one line at a time. desc_Parse splits
 * each line into words with Words and passes them to Parser::Statement, which picks a reader by
 * the first word. Each reader pulls numbers, points and names through Words and appends what it
 * reads to the scene. The first failure stays in that line's Words and becomes a "SOURCE:LINE:
 * message" error that stops the parse. Shapes join the most recently declared object, so an object
 * statement must come before any box, room or slab. After the last line, the camera must have both
 * eye and target keys.
 */
#include "app/scene_description.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Texture stores this before it looks for the optional word, so a shape that names no texture gets
// it.
constexpr const char* kDefaultTexture = "WALL";

// One line's words, with what a statement reads from them and the first error met.
class Words {
 public:
  explicit Words(const std::string& line) {
    // Everything from the first '#' is cut off before splitting on spaces and tabs; when there is
    // no '#', find gives npos and substr keeps the whole line, and a line holding only a comment
    // yields no words.
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string word; in >> word;) words_.push_back(word);
  }
  bool empty() const { return words_.empty(); }
  // Valid only when there is at least one word; desc_Parse skips empty lines before Statement
  // reaches this.
  const std::string& keyword() const { return words_[0]; }
  bool more() const { return next_ < words_.size(); }
  // Unchecked index: callers test more() first, as End does through its short-circuit.
  const std::string& Peek() const { return words_[next_]; }
  // Only the first message is kept, so the failures that follow as readers unwind cannot hide the
  // cause; it returns false so a reader can end with return w.Fail(...).
  bool Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
  }
  const std::string& error() const { return error_; }

  // The word is consumed even when it is bad; strtod must use up the whole word, so "1.5x" fails
  // at 'x', and "inf" or "nan" parse but are rejected as not finite.
  bool Number(double& value, const char* what) {
    if (!more()) return Fail(std::string("missing ") + what);
    const std::string& word = words_[next_++];
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    if (*end != '\0' || word.empty() || !std::isfinite(value)) return Fail(std::string("bad ") + what + " '" + word + "'");
    return true;
  }
  bool Point(Vec3d& point, const char* what) {
    // The && stops at the first bad coordinate, leaving its message as the error.
    return Number(point[0], what) && Number(point[1], what) && Number(point[2], what);
  }
  // Any word is accepted as a name; only its length is limited, and a name of exactly longest
  // characters passes.
  bool Name(std::string& name, size_t longest, const char* what) {
    if (!more()) return Fail(std::string("missing ") + what);
    name = words_[next_++];
    if (name.size() > longest)
      return Fail(std::string(what) + " '" + name + "' is longer than " + std::to_string(longest) + " characters");
    return true;
  }
  // True when every word has been used; otherwise it reports the first word left over.
  bool End() { return !more() || Fail("unexpected '" + Peek() + "'"); }

 private:
  std::vector<std::string> words_;
  // Starts at 1 because word 0 is the statement keyword.
  size_t next_ = 1;
  std::string error_;
};

// The six faces of the box between two corners, their fronts outwards (or inwards for a room):
// each is corner + u, v with u x v along its outward normal.
std::vector<DescPatch> BoxPatches(const Vec3d& low, const Vec3d& high, bool inwards, const std::string& texture) {
  // Box example: low (0,0,0) and high (2,1,1) give a bottom face with u (0,1,0) and v (2,0,0); u x
  // v = (0,0,-2), which faces -z as listed.
  double dx = high[0] - low[0], dy = high[1] - low[1], dz = high[2] - low[2];
  std::vector<DescPatch> patches = {
      {low, {0, dy, 0}, {dx, 0, 0}, texture},                      // z = low, facing -z
      {{low[0], low[1], high[2]}, {dx, 0, 0}, {0, dy, 0}, texture},  // z = high, facing +z
      {low, {0, 0, dz}, {0, dy, 0}, texture},                      // x = low, facing -x
      {{high[0], low[1], low[2]}, {0, dy, 0}, {0, 0, dz}, texture},  // x = high, facing +x
      {low, {dx, 0, 0}, {0, 0, dz}, texture},                      // y = low, facing -y
      {{low[0], high[1], low[2]}, {0, 0, dz}, {dx, 0, 0}, texture},  // y = high, facing +y
  };
  // Swapping the edges reverses u x v, so every face of a room fronts its inside; the corners stay
  // where they are.
  if (inwards)
    for (DescPatch& p : patches) std::swap(p.u, p.v);
  return patches;
}

// Holds the scene being filled; every reader returns false after recording its error in the Words
// it was given.
struct Parser {
  SceneDescription& scene;

  // Linear search by exact name; returns the index or -1.
  int FindObject(const std::string& name) const {
    for (size_t i = 0; i < scene.objects.size(); i++)
      if (scene.objects[i].name == name) return int(i);
    return -1;
  }

  bool Texture(Words& w, std::string& texture) {
    texture = kDefaultTexture;
    // The texture is the optional last word, and End then refuses anything after it.
    return (!w.more() || w.Name(texture, desc_MaxName, "texture name")) && w.End();
  }

  bool AddPatches(Words& w, std::vector<DescPatch> patches) {
    // Shapes are in the frame of the last object, so a shape with no object before it has nowhere
    // to go.
    if (scene.objects.empty()) return w.Fail("a shape before the first object");
    DescObject& object = scene.objects.back();
    for (const DescPatch& p : patches) {
      // a, b and c are the components of u x v; its length is the parallelogram's area, which is
      // zero when an edge is zero or the edges are parallel.
      double a = p.u[1] * p.v[2] - p.u[2] * p.v[1], b = p.u[2] * p.v[0] - p.u[0] * p.v[2];
      double c = p.u[0] * p.v[1] - p.u[1] * p.v[0];
      // Written as !(x > 0) so that a NaN fails as well.
      if (!(a * a + b * b + c * c > 0)) return w.Fail("a shape without area");
    }
    object.patches.insert(object.patches.end(), patches.begin(), patches.end());
    // Each parallelogram becomes two triangles in the model, hence the factor 2: 4999 patches are
    // 9998 faces and pass, while 5000 patches are 10000 faces and fail.
    if (object.patches.size() * 2 > desc_MaxFacesPerObject)
      return w.Fail("object '" + object.name + "' has more than " + std::to_string(desc_MaxFacesPerObject) + " faces");
    return true;
  }

  // box|room X0 Y0 Z0 X1 Y1 Z1 [TEXTURE]
  bool Box(Words& w, bool inwards) {
    Vec3d a, b;
    std::string texture;
    if (!w.Point(a, "corner") || !w.Point(b, "corner") || !Texture(w, texture)) return false;
    // Corners may come in any order: (2,0,1) and (0,1,0) give low (0,0,0) and high (2,1,1), so
    // every edge length is zero or above; a box that is flat on one axis yields zero-area faces
    // that AddPatches refuses.
    Vec3d low{std::min(a[0], b[0]), std::min(a[1], b[1]), std::min(a[2], b[2])};
    Vec3d high{std::max(a[0], b[0]), std::max(a[1], b[1]), std::max(a[2], b[2])};
    return AddPatches(w, BoxPatches(low, high, inwards, texture));
  }

  // slab X Y Z UX UY UZ VX VY VZ [TEXTURE]
  bool Slab(Words& w) {
    DescPatch p;
    if (!w.Point(p.corner, "corner") || !w.Point(p.u, "edge") || !w.Point(p.v, "edge") || !Texture(w, p.texture))
      return false;
    return AddPatches(w, {p});
  }

  // object NAME [parent NAME] [at X Y Z] [turn DEGREES AX AY AZ]
  bool Object(Words& w) {
    DescObject object;
    if (!w.Name(object.name, desc_MaxName, "object name")) return false;
    // A name is checked for duplicates before its options are read, so a second declaration fails
    // even when its options differ.
    if (FindObject(object.name) >= 0) return w.Fail("object '" + object.name + "' is declared twice");
    // Options may come in any order and may repeat; a later one overwrites an earlier one.
    while (w.more()) {
      std::string option;
      w.Name(option, 16, "option");
      if (option == "parent") {
        std::string parent;
        if (!w.Name(parent, desc_MaxName, "parent name")) return false;
        // Only objects already declared are found, so a parent's index is always below its
        // child's; model_Build relies on this when it reads the parent's placement.
        object.parent = FindObject(parent);
        if (object.parent < 0) return w.Fail("parent '" + parent + "' is not an object declared before");
      } else if (option == "at") {
        if (!w.Point(object.position, "position")) return false;
      } else if (option == "turn") {
        if (!w.Number(object.turnDegrees, "angle") || !w.Point(object.axis, "axis")) return false;
        double length = std::sqrt(object.axis[0] * object.axis[0] + object.axis[1] * object.axis[1] +
                                  object.axis[2] * object.axis[2]);
        if (!(length > 0)) return w.Fail("a turn about no axis");
        // The axis is scaled to unit length: (0,0,2) becomes (0,0,1).
        for (double& c : object.axis) c /= length;
      } else {
        return w.Fail("unknown option '" + option + "'");
      }
    }
    // The count is checked only after the whole line has been read, so a line that is both over
    // the limit and malformed reports the malformed part.
    if (scene.objects.size() == desc_MaxObjects)
      return w.Fail("more than " + std::to_string(desc_MaxObjects) + " objects");
    scene.objects.push_back(object);
    return true;
  }

  // light X Y Z LEVEL [RADIUS]
  bool Light(Words& w) {
    DescLight light;
    if (!w.Point(light.position, "position") || !w.Number(light.level, "level")) return false;
    // The radius is optional; without it the default from DescLight stays, and either way it must
    // be positive.
    if (w.more() && !w.Number(light.radius, "radius")) return false;
    if (!(light.radius > 0)) return w.Fail("a light radius must be above 0");
    scene.lights.push_back(light);
    return w.End();
  }

  // eye|target FRAME X Y Z, frames increasing
  bool Key(Words& w, std::vector<DescKey>& keys) {
    DescKey key;
    if (!w.Number(key.frame, "frame") || !w.Point(key.point, "position") || !w.End()) return false;
    // Eye and target keys are checked separately; the first key of each list may have any frame,
    // and every later one must be strictly greater than the one before.
    if (!keys.empty() && !(key.frame > keys.back().frame)) return w.Fail("key frames must increase");
    keys.push_back(key);
    return true;
  }

  // scene NAME SLOT
  bool Scene(Words& w) {
    double slot;
    if (!w.Name(scene.file, desc_MaxFileName, "file name") || !w.Number(slot, "slot") || !w.End()) return false;
    // The slot is read as a number and then must be a whole value from 0 to 7: "3" passes, while
    // "3.5" and "8" fail.
    if (slot != std::floor(slot) || slot < 0 || slot > 7) return w.Fail("the slot must be 0 to 7");
    scene.slot = int(slot);
    return true;
  }

  bool Setting(Words& w, double& value, double low, double high, const char* what) {
    if (!w.Number(value, what) || !w.End()) return false;
    char range[64];
    // The range is inclusive and printed with %g, giving messages such as "texel size must be
    // 0.001 to 1000".
    std::snprintf(range, sizeof range, " must be %g to %g", low, high);
    return (value >= low && value <= high) || w.Fail(what + std::string(range));
  }

  bool Statement(Words& w) {
    // Keywords match exactly and are case-sensitive.
    const std::string& k = w.keyword();
    if (k == "scene") return Scene(w);
    if (k == "texel") return Setting(w, scene.texel, 0.001, 1000, "texel size");
    if (k == "ambient") return Setting(w, scene.ambient, 0, 255, "ambient level");
    if (k == "object") return Object(w);
    if (k == "box") return Box(w, false);
    if (k == "room") return Box(w, true);
    if (k == "slab") return Slab(w);
    if (k == "light") return Light(w);
    if (k == "eye") return Key(w, scene.eye);
    if (k == "target") return Key(w, scene.target);
    return w.Fail("unknown statement '" + k + "'");
  }
};

}  // namespace

bool desc_Parse(const std::string& text, const std::string& source, SceneDescription& scene, std::string& error) {
  // The scene is filled in place, so after a failure it still holds the statements read before the
  // bad line.
  Parser parser{scene};
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank and comment lines are counted as well, so the numbers match the lines of the file.
    number++;
    Words words(line);
    if (words.empty() || parser.Statement(words)) continue;
    error = source + ":" + std::to_string(number) + ": " + words.error();
    return false;
  }
  // Checked only once every line has been read, so this error carries no line number.
  if (scene.eye.empty() || scene.target.empty()) {
    error = source + ": the camera needs at least one eye key and one target key";
    return false;
  }
  return true;
}
