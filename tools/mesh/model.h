// Mesh models for the content tool: what a mesh file holds (key-frame positions, triangles,
// texture coordinates), its bytes, and the vertex normals the engine derives from it when it loads
// it, computed here the same way, float by float, so that the tool sees the shading the show will
// show. The file, little-endian: u16 F, V, N; F x V x f32 (x, y, z); N x u16 (i0, i1, i2);
// V x f32 (u, v).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ModelPoint {
  float x = 0, y = 0, z = 0;
  bool operator==(const ModelPoint&) const = default;
};

struct MeshModel {
  std::vector<std::vector<ModelPoint>> frames;   // key frames: one position per vertex each
  std::vector<std::array<uint32_t, 3>> faces;    // corner vertex numbers
  std::vector<std::array<float, 2>> texCoords;   // u, v per vertex, 0-1 (v counts down the picture)
};

// Each count of the file is 16 bits.
inline constexpr size_t model_MaxCount = 65535;

// "" when the model can be written: at least one key frame, every frame as long as the texture
// coordinates, corners within them, counts up to 65535; otherwise what is wrong.
std::string model_Check(const MeshModel& model);

// The mesh file's bytes of a model that model_Check accepts.
std::string model_Encode(const MeshModel& model);

// The vertex normals of one key frame as the engine derives them: the mean of the cross products
// (p1 - p0) x (p2 - p0) of the faces a vertex is a corner of (each face once, in face order),
// scaled to length 128; 0 for a vertex of no face.
std::vector<ModelPoint> model_Normals(const MeshModel& model, size_t frame);
