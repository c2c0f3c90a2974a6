// Mesh models for `tarnu mesh`: what a mesh file holds (key-frame positions, triangles, texture
// coordinates) and its bytes, in the engine's own types, so that the loader's routine gives the
// command the vertex normals the show will shade with (mesh_VertexNormals). The file
// (render3d/mesh.h), little-endian: u16 F, V, N; F x V x f32 (x, y, z); N x u16 (i0, i1, i2);
// V x f32 (u, v).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "render3d/mesh.h"

struct MeshModel {
  std::vector<std::vector<MeshVector>> frames;  // key frames: one position per vertex each
  std::vector<MeshFace> faces;                  // corner vertex numbers
  std::vector<std::array<float, 2>> texCoords;  // u, v per vertex, 0-1 (v counts down the picture)
};

// Each count of the file is 16 bits.
inline constexpr size_t msh_MaxCount = 65535;

// "" when the model can be written: at least one key frame, every frame as long as the texture
// coordinates, corners within them, counts up to 65535; otherwise what is wrong.
std::string msh_Check(const MeshModel& model);

// The mesh file's bytes of a model that msh_Check accepts.
std::string msh_Encode(const MeshModel& model);
