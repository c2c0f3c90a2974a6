/*
 * Checks a MeshModel and encodes it as the little-endian mesh file: three 16-bit counts, every key
 * frame's positions as 32-bit floats, the triangle corners as 16-bit numbers, then the texture
 * coordinates. msh_Encode relies on msh_Check having bounded the counts and corners, since Put16
 * keeps only the low 16 bits.
 */
#include "app/mesh_model.h"

#include <bit>
#include <cstdint>

namespace {

// Low byte first. Example: 300 is written as 44, then 1.
void Put16(std::string& out, size_t value) {
  out += char(value & 255);
  out += char((value >> 8) & 255);
}

// The float's bits are written low byte first whatever the host's byte order.
void PutFloat(std::string& out, float value) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out += char((bits >> shift) & 255);
}

}  // namespace

std::string msh_Check(const MeshModel& model) {
  size_t vertices = model.texCoords.size();
  if (model.frames.empty()) return "the mesh has no key frame";
  // The counts are tested before the per-frame lengths, so an oversized model is reported by its
  // count.
  if (model.frames.size() > msh_MaxCount) return std::to_string(model.frames.size()) + " key frames (at most 65535)";
  if (vertices > msh_MaxCount) return std::to_string(vertices) + " vertices (at most 65535)";
  if (model.faces.size() > msh_MaxCount) return std::to_string(model.faces.size()) + " faces (at most 65535)";
  for (size_t f = 0; f < model.frames.size(); f++)
    if (model.frames[f].size() != vertices)
      return "key frame " + std::to_string(f) + " has " + std::to_string(model.frames[f].size()) +
             " vertices, the texture coordinates " + std::to_string(vertices);
  for (size_t k = 0; k < model.faces.size(); k++)
    for (int32_t corner : model.faces[k])
      if (corner < 0 || size_t(corner) >= vertices)
        return "face " + std::to_string(k) + " names vertex " + std::to_string(corner);
  return "";
}

std::string msh_Encode(const MeshModel& model) {
  std::string out;
  Put16(out, model.frames.size());
  Put16(out, model.texCoords.size());
  Put16(out, model.faces.size());
  for (const std::vector<MeshVector>& frame : model.frames)
    for (const MeshVector& p : frame) {
      PutFloat(out, p.x);
      PutFloat(out, p.y);
      PutFloat(out, p.z);
    }
  for (const MeshFace& face : model.faces)
    for (int32_t corner : face) Put16(out, size_t(corner));
  for (const std::array<float, 2>& t : model.texCoords) {
    PutFloat(out, t[0]);
    PutFloat(out, t[1]);
  }
  return out;
}
