// OBJ reading. Sections: statements and their words; numbers and indices; the statement handlers;
// from files to a mesh.
#include "app/mesh_obj.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

namespace {

// ---- Statements -------------------------------------------------------------------------------
// A statement is one line without its comment ('#' to the end), continued on the next line when it
// ends with a backslash; words are separated by spaces and tabs. Errors inside the reader are
// raised as Refusal and become obj_Read's result.

struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Splits at runs of spaces, tabs, carriage returns and form feeds, dropping empty words: "v  1\t2
// 3" gives v, 1, 2, 3. The words view the text passed in, so that text must outlive them.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\f')) i++;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\f') i++;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Shows at most 40 characters of a word in a message, with control characters and DEL turned into
// '?'. A longer word ends in "..." inside the quotes, so a 50-character word shows its first 40.
std::string Quoted(std::string_view word) {
  constexpr size_t kShown = 40;
  std::string shown(word.substr(0, kShown));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return "'" + shown + (word.size() > kShown ? "...'" : "'");
}

// Statements that carry nothing a mesh file holds.
constexpr std::array<std::string_view, 15> kPassedOver = {"o",        "g",        "s",       "mg",         "usemtl",
                                                          "mtllib",   "l",        "p",       "lod",        "bevel",
                                                          "c_interp", "d_interp", "usemap",  "shadow_obj", "trace_obj"};
// Free-form curves and surfaces, which have no triangles to give.
constexpr std::array<std::string_view, 16> kFreeForm = {"vp",   "cstype", "deg",  "bmat", "step", "curv",
                                                        "curv2", "surf",  "parm", "trim", "hole", "scrv",
                                                        "sp",   "end",    "con",  "ctech"};

// A linear search: the two lists hold 15 and 16 words.
bool Among(std::string_view word, const auto& list) { return std::find(list.begin(), list.end(), word) != list.end(); }

// ---- Numbers and indices ----------------------------------------------------------------------

float Number(std::string_view word) {
  // from_chars takes no leading '+', so one is dropped first: "+1.5" reads as 1.5. It does read
  // "inf" and "nan", hence the finiteness test. A float overflow such as "1e40" is out of range,
  // and trailing text as in "1.5x" is not a number.
  std::string_view digits = word.starts_with('+') ? word.substr(1) : word;
  float value = 0;
  auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (failure == std::errc::result_out_of_range) throw Refusal(Quoted(word) + " is out of range");
  if (failure != std::errc() || end != digits.data() + digits.size()) throw Refusal(Quoted(word) + " is not a number");
  if (!std::isfinite(value)) throw Refusal(Quoted(word) + " is not a finite number");
  return value;
}

// A 1-based index, or negative counting back from the last one defined, as a 0-based number.
int32_t Index(std::string_view word, size_t defined, const char* what) {
  // Read as 64 bits, so a value beyond that fails to parse and is reported as not a whole number.
  int64_t value = 0;
  auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (failure != std::errc() || end != word.data() + word.size())
    throw Refusal(std::string(what) + " index " + Quoted(word) + " is not a whole number");
  if (value == 0) throw Refusal(std::string(what) + " index 0: indices count from 1");
  // Example with 5 defined: "1" gives 0, "5" gives 4, "-1" gives 4, "-5" gives 0. "6" and "-6"
  // fall outside and are refused, so a corner can only name what earlier lines defined.
  int64_t number = value > 0 ? value - 1 : int64_t(defined) + value;
  if (number < 0 || number >= int64_t(defined))
    throw Refusal(std::string(what) + " " + std::string(word) + " is not defined before this line (" +
                  std::to_string(defined) + " so far)");
  return int32_t(number);
}

// ---- Statement handlers -----------------------------------------------------------------------

// v x y z [w] (and some writers add a colour: r g b)
MeshVector Vertex(const std::vector<std::string_view>& w) {
  // Takes 4 to 8 words: v, x, y, z and up to w and a colour r g b. The extra words are read only
  // to refuse bad numbers; the position keeps x, y and z alone.
  if (w.size() < 4 || w.size() > 8) throw Refusal("a vertex needs x, y and z");
  for (size_t i = 4; i < w.size(); i++) Number(w[i]);
  return {Number(w[1]), Number(w[2]), Number(w[3])};
}

// vt u [v [w]]
std::array<float, 2> TexCoord(const std::vector<std::string_view>& w) {
  if (w.size() < 2 || w.size() > 4) throw Refusal("a texture coordinate needs u and at most v and w");
  // w is checked as a number and dropped, and a missing v reads as 0.
  if (w.size() == 4) Number(w[3]);
  return {Number(w[1]), w.size() > 2 ? Number(w[2]) : 0.f};
}

// vn x y z
MeshVector Normal(const std::vector<std::string_view>& w) {
  if (w.size() != 4) throw Refusal("a normal needs x, y and z");
  return {Number(w[1]), Number(w[2]), Number(w[3])};
}

// v | v/vt | v//vn | v/vt/vn
ObjCorner Corner(std::string_view word, const ObjFile& file) {
  std::string_view parts[3];
  size_t count = 0;
  // Splits at slashes into at most three parts, refusing a fourth before storing it: "3//2" gives
  // "3", "", "2"; "3/" gives "3", ""; "1/2/3/4" is refused.
  for (size_t start = 0;;) {
    size_t slash = word.find('/', start);
    if (count == 3) throw Refusal("corner " + Quoted(word) + " has more than three parts");
    parts[count++] = word.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  ObjCorner corner;
  // Only the position is required, and an empty or missing texture part leaves vt as ObjCorner has
  // it. A third part must not be empty, so "3/4/" is refused. Each index is checked against its
  // list's count so far.
  if (parts[0].empty()) throw Refusal("corner " + Quoted(word) + " has no vertex");
  corner.v = Index(parts[0], file.positions.size(), "vertex");
  if (count > 1 && !parts[1].empty()) corner.vt = Index(parts[1], file.texCoords.size(), "texture coordinate");
  if (count > 2) {
    if (parts[2].empty()) throw Refusal("corner " + Quoted(word) + " ends with '/'");
    corner.vn = Index(parts[2], file.normals.size(), "normal");
  }
  return corner;
}

// f c1 c2 c3 ...: fanned from c1.
void Face(const std::vector<std::string_view>& w, int32_t line, ObjFile& file) {
  if (w.size() < 4) throw Refusal("a face needs at least three corners");
  std::vector<ObjCorner> corners;
  for (size_t i = 1; i < w.size(); i++) corners.push_back(Corner(w[i], file));
  // n corners give n - 2 triangles that share the first: a b c d e gives (a b c), (a c d), (a d
  // e). Each triangle keeps the statement's first line for later messages.
  for (size_t i = 1; i + 1 < corners.size(); i++) file.triangles.push_back({{corners[0], corners[i], corners[i + 1]}, line});
}

void Statement(const std::vector<std::string_view>& w, int32_t line, ObjFile& file) {
  // words is not empty here, because obj_Read skips empty statements. "fo" is read as "f".
  // Free-form statements are refused, the passed-over ones ignored, and any other keyword is an
  // error.
  std::string_view keyword = w[0];
  if (keyword == "v")
    file.positions.push_back(Vertex(w));
  else if (keyword == "vt")
    file.texCoords.push_back(TexCoord(w));
  else if (keyword == "vn")
    file.normals.push_back(Normal(w));
  else if (keyword == "f" || keyword == "fo")
    Face(w, line, file);
  else if (Among(keyword, kFreeForm) || keyword == "stech")
    throw Refusal("free-form geometry (" + Quoted(keyword) + ") is not supported");
  else if (!Among(keyword, kPassedOver))
    throw Refusal("unknown statement " + Quoted(keyword));
}

// ---- From files to a mesh ---------------------------------------------------------------------

using VertexKey = std::pair<int32_t, int32_t>;  // position, texture coordinate

// The mesh's vertex numbers of every triangle corner, and the (position, texture coordinate) pair
// of every vertex, in the order the triangles first use them.
struct Numbering {
  // Three vertex numbers per triangle, in the order of the file's triangles.
  std::vector<MeshFace> faces;
  std::vector<VertexKey> vertices;
};

// A vertex is a distinct (position, texture coordinate) pair; normals are not part of it. Example:
// corners (0,0) (1,1) (2,2) then (0,0) (2,2) (3,3) give vertices 0 to 3 and faces {0,1,2} {0,2,3}.
// Position 0 with another texture coordinate would become a fifth vertex.
Numbering NumberVertices(const ObjFile& file) {
  Numbering n;
  std::map<VertexKey, int32_t> known;
  for (const ObjTriangle& t : file.triangles) {
    MeshFace face;
    for (size_t k = 0; k < 3; k++) {
      VertexKey key{t.corners[k].v, t.corners[k].vt};
      // try_emplace adds the key with the next number only when it is new; where points at its
      // number either way.
      auto [where, added] = known.try_emplace(key, int32_t(n.vertices.size()));
      if (added) n.vertices.push_back(key);
      face[k] = where->second;
    }
    n.faces.push_back(face);
  }
  return n;
}

std::string CornerText(const ObjCorner& c) {
  // Back to the file's 1-based numbers: "4/7", or "4" alone without a texture coordinate.
  return std::to_string(c.v + 1) + (c.vt >= 0 ? "/" + std::to_string(c.vt + 1) : "");
}

// "" when the file's triangles have the first file's corners, else the first difference.
std::string Difference(const ObjFile& first, const ObjFile& other) {
  // Goes corner by corner over the triangles both files have, comparing position and texture
  // indices; normals may differ. The first mismatch is reported with both files' lines. Differing
  // triangle counts are reported only when every shared triangle matches.
  for (size_t k = 0; k < std::min(first.triangles.size(), other.triangles.size()); k++)
    for (size_t c = 0; c < 3; c++) {
      const ObjCorner &a = first.triangles[k].corners[c], &b = other.triangles[k].corners[c];
      if (a.v == b.v && a.vt == b.vt) continue;
      return other.name + ":" + std::to_string(other.triangles[k].line) + ": triangle " + std::to_string(k + 1) +
             " has corner " + CornerText(b) + " where " + first.name + ":" + std::to_string(first.triangles[k].line) +
             " has " + CornerText(a) + ": key frames must have the same faces";
    }
  if (first.triangles.size() != other.triangles.size())
    return other.name + ": " + std::to_string(other.triangles.size()) + " triangles where " + first.name + " has " +
           std::to_string(first.triangles.size()) + ": key frames must have the same faces";
  return "";
}

}  // namespace

bool obj_Read(std::string_view text, const std::string& name, ObjFile& file, std::string& error) {
  // Reset first, so after a refusal the file holds what was read up to the failing statement.
  file = ObjFile{};
  file.name = name;
  int32_t number = 0, first = 0;
  std::string statement;
  try {
    for (size_t start = 0; start < text.size();) {
      // A last line without '\n' is still read: npos is clipped to the text's size.
      size_t end = std::min(text.find('\n', start), text.size());
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      // first is the line a statement starts on. It is kept through continuation lines and used
      // for triangles and error messages.
      if (statement.empty()) first = number + 1;
      number++;
      line = line.substr(0, line.find('#'));
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
      bool continued = line.ends_with('\\');
      statement.append(line.substr(0, line.size() - (continued ? 1 : 0)));
      // The backslash is dropped and a space joins the lines: "f 1 2 \" followed by "3" makes one
      // statement, numbered by the first line. A backslash on the text's last line continues
      // nothing, so the statement runs as it stands.
      if (continued && start < text.size()) {
        statement += ' ';
        continue;
      }
      std::vector<std::string_view> words = Words(statement);
      // The words view statement, so they are used before it is cleared.
      if (!words.empty()) Statement(words, first, file);
      statement.clear();
    }
  } catch (const Refusal& refusal) {
    // Example: "cube.obj:12: a vertex needs x, y and z".
    error = name + ":" + std::to_string(first) + ": " + refusal.what();
    return false;
  }
  return true;
}

bool obj_ToModel(const std::vector<ObjFile>& files, MeshModel& model, std::string& error) {
  model = MeshModel{};
  if (files.empty()) {
    error = "no OBJ file";
    return false;
  }
  // Every other file must have the first file's triangles corner for corner, so that one numbering
  // fits all frames.
  for (size_t f = 1; f < files.size(); f++) {
    error = Difference(files[0], files[f]);
    if (!error.empty()) return false;
  }
  // The first file's numbering serves every frame. Each file's indices were checked against its
  // own positions when read, and the triangles match, so key.first is within each file's
  // positions.
  Numbering n = NumberVertices(files[0]);
  model.faces = std::move(n.faces);
  for (const VertexKey& key : n.vertices) {
    std::array<float, 2> t{0, 0};
    // Texture coordinates come from the first file alone, with v turned over: vt 0.25 0.75 becomes
    // (0.25, 0.25). A vertex without one gets (0, 0).
    if (key.second >= 0) t = {files[0].texCoords[size_t(key.second)][0], 1 - files[0].texCoords[size_t(key.second)][1]};
    model.texCoords.push_back(t);
  }
  for (const ObjFile& file : files) {
    std::vector<MeshVector>& frame = model.frames.emplace_back();
    for (const VertexKey& key : n.vertices) frame.push_back(file.positions[size_t(key.first)]);
  }
  // The 65535 limits are checked last, on the finished model, and the message is prefixed with the
  // first file's name.
  error = msh_Check(model);
  if (!error.empty()) error = files[0].name + ": " + error;
  return error.empty();
}

size_t obj_AgainstWinding(const ObjFile& file, const MeshModel& model, size_t& withNormals) {
  // withNormals counts the vertices compared, those with a normal in the file. Both results are 0
  // when the model has no frame.
  withNormals = 0;
  if (model.frames.empty()) return 0;
  // Renumbered as obj_ToModel does, so vertex v here is the model's vertex v.
  Numbering n = NumberVertices(file);
  std::vector<int32_t> fileNormal(n.vertices.size(), -1);
  for (size_t k = 0; k < file.triangles.size(); k++)
    for (size_t c = 0; c < 3; c++) {
      // chosen is replaced only while it is negative, so each vertex keeps the first non-negative
      // normal among its corners, in triangle order.
      int32_t& chosen = fileNormal[size_t(n.faces[k][c])];
      if (chosen < 0) chosen = file.triangles[k].corners[c].vn;
    }
  std::vector<MeshVector> derived(model.frames[0].size());
  // These are the normals the engine derives from the winding of frame 0.
  mesh_VertexNormals(model.frames[0], model.faces, derived);
  size_t against = 0;
  for (size_t v = 0; v < fileNormal.size() && v < derived.size(); v++) {
    if (fileNormal[v] < 0) continue;
    const MeshVector &a = file.normals[size_t(fileNormal[v])], &b = derived[v];
    withNormals++;
    // A negative dot product, computed in double, means the two normals are more than 90 degrees
    // apart. Example: file (0,0,1) against derived (0,0,-1) gives -1 and counts.
    if (double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z < 0) against++;
  }
  return against;
}
