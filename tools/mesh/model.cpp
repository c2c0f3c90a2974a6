/*
 * Checks a mesh model, writes it as the little-endian mesh file and derives one key frame's vertex
 * normals. model_Encode narrows every count and corner to 16 bits and every value to four bytes
 * without checking anything, so a model goes through model_Check first. model_Normals indexes the
 * frame's positions by the faces' corners, so it relies on the same check.
 */
#include "tools/mesh/model.h"

#include <bit>
#include <cmath>

namespace {

// Low byte first; only the low 16 bits are kept, so 65536 would go out as 0.
void Put16(std::string& out, size_t value) {
  out += char(value & 255);
  out += char((value >> 8) & 255);
}

void PutFloat(std::string& out, float value) {
  // The float's exact bits go out least significant byte first: 1.0f is 0x3F800000 and is written
  // as 00 00 80 3F.
  uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out += char((bits >> shift) & 255);
}

ModelPoint Minus(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace

std::string model_Check(const MeshModel& model) {
  size_t vertices = model.texCoords.size();
  if (model.frames.empty()) return "the mesh has no key frame";
  if (model.frames.size() > model_MaxCount) return std::to_string(model.frames.size()) + " key frames (at most 65535)";
  if (vertices > model_MaxCount) return std::to_string(vertices) + " vertices (at most 65535)";
  if (model.faces.size() > model_MaxCount) return std::to_string(model.faces.size()) + " faces (at most 65535)";
  for (size_t f = 0; f < model.frames.size(); f++)
    if (model.frames[f].size() != vertices)
      return "key frame " + std::to_string(f) + " has " + std::to_string(model.frames[f].size()) +
             " vertices, the texture coordinates " + std::to_string(vertices);
  for (size_t k = 0; k < model.faces.size(); k++)
    for (uint32_t corner : model.faces[k])
      if (corner >= vertices) return "face " + std::to_string(k) + " names vertex " + std::to_string(corner);
  return "";
}

std::string model_Encode(const MeshModel& model) {
  std::string out;
  Put16(out, model.frames.size());
  Put16(out, model.texCoords.size());
  Put16(out, model.faces.size());
  for (const std::vector<ModelPoint>& frame : model.frames)
    for (const ModelPoint& p : frame) {
      PutFloat(out, p.x);
      PutFloat(out, p.y);
      PutFloat(out, p.z);
    }
  for (const std::array<uint32_t, 3>& face : model.faces)
    for (uint32_t corner : face) Put16(out, corner);
  for (const std::array<float, 2>& t : model.texCoords) {
    PutFloat(out, t[0]);
    PutFloat(out, t[1]);
  }
  return out;
}

std::vector<ModelPoint> model_Normals(const MeshModel& model, size_t frame) {
  const std::vector<ModelPoint>& p = model.frames[frame];
  std::vector<ModelPoint> sums(p.size());
  std::vector<int32_t> counts(p.size(), 0);
  for (const std::array<uint32_t, 3>& face : model.faces) {
    // n is left unnormalized: its length is twice the triangle's area, so larger faces pull the
    // mean further.
    ModelPoint e1 = Minus(p[face[1]], p[face[0]]), e2 = Minus(p[face[2]], p[face[0]]);
    ModelPoint n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    for (size_t k = 0; k < 3; k++) {
      // A corner repeated in a degenerate face counts once: face (4, 4, 7) adds to vertex 4 once
      // and to vertex 7 once, with a zero cross product.
      bool repeated = (k >= 1 && face[k] == face[0]) || (k == 2 && face[2] == face[1]);
      if (repeated) continue;
      ModelPoint& sum = sums[face[k]];
      sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
      counts[face[k]]++;
    }
  }
  std::vector<ModelPoint> normals(p.size());
  for (size_t v = 0; v < p.size(); v++) {
    if (counts[v] == 0) continue;
    float l = float(counts[v]);
    ModelPoint m{sums[v].x / l, sums[v].y / l, sums[v].z / l};
    float length = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
    // A mean of zero, from cancelling or degenerate faces, stays zero instead of dividing by zero.
    if (length == 0) length = 1;
    normals[v] = {m.x / length * 128, m.y / length * 128, m.z / length * 128};
  }
  return normals;
}
