// Mesh files for the tests, written field by field, and a small mesh the renderer's tests share.
#pragma once

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render3d/mesh.h"

inline void Put16(std::string& out, uint32_t value) {
  out += char(value & 255);
  out += char(value >> 8 & 255);
}

inline void PutFloat(std::string& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  for (int shift = 0; shift < 32; shift += 8) out += char(bits >> shift & 255);
}

// The counts are the sizes of the lists.
struct MeshFile {
  std::vector<std::vector<MeshVector>> frames;
  std::vector<std::array<uint32_t, 3>> faces;
  std::vector<std::array<float, 2>> uv;

  std::string Bytes() const {
    std::string out;
    Put16(out, uint32_t(frames.size()));
    Put16(out, uint32_t(uv.size()));
    Put16(out, uint32_t(faces.size()));
    for (const auto& frame : frames)
      for (const MeshVector& p : frame) PutFloat(out, p.x), PutFloat(out, p.y), PutFloat(out, p.z);
    for (const auto& face : faces)
      for (uint32_t corner : face) Put16(out, corner);
    for (const auto& t : uv) PutFloat(out, t[0]), PutFloat(out, t[1]);
    return out;
  }
};

// The mesh in bytes, read as the loader reads an archive entry; none when refused.
inline std::unique_ptr<Mesh> ReadMesh(const std::string& bytes) {
  std::string copy = bytes;
  std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
  if (!file) return nullptr;  // an empty buffer
  std::unique_ptr<Mesh> mesh = mesh_Read(file);
  std::fclose(file);
  return mesh;
}

// The roof: two faces on a 16 x 16 target seen without turning, skew 400, so that a vertex at
// depth 0 lands on (x + 8, 8 - y). Face 0 (0 1 2) lies at depth 0 and looks straight at the eye;
// face 1 (1 3 2) leans back to depth 8 at vertex 3, which lands at (15.84, 15.84).
// Rotated normals, truncated: vertex 0 (0, 0, -128), vertices 1 and 2 (30, -30, -120) shared,
// vertex 3 (52, -52, -104). s: face 0 368, face 1 344. Corner intensities |nz|^2 / 128: 128, 112,
// 84. Face 1 is farther (depth sum 8) and is drawn first.
inline MeshFile Roof() {
  return {{{{-8, 8, 0}, {8, 8, 0}, {-8, -8, 0}, {8, -8, 8}}},
          {{0, 1, 2}, {1, 3, 2}},
          {{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
}

