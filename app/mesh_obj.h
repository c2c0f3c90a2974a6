// Wavefront OBJ for `tarnu mesh`. The reader takes vertices (v), texture coordinates (vt),
// normals (vn) and polygons (f, fanned into triangles from their first corner, so polygons should
// be convex); names, groups, smoothing groups, materials, lines and points are passed over. It
// refuses free-form geometry, unknown statements and any malformed line with "NAME:LINE: why".
// Several files become the key frames of one mesh when their faces name the same vertices.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/mesh_model.h"

// One polygon corner: 0-based numbers of its position, texture coordinate and normal (-1: none).
struct ObjCorner {
  int32_t v = -1, vt = -1, vn = -1;
  bool operator==(const ObjCorner&) const = default;
};

struct ObjTriangle {
  std::array<ObjCorner, 3> corners;
  int32_t line = 0;  // of the polygon it comes from
};

struct ObjFile {
  std::string name;
  std::vector<MeshVector> positions;
  std::vector<std::array<float, 2>> texCoords;  // u, v as the file gives them (v counts up the picture)
  std::vector<MeshVector> normals;
  std::vector<ObjTriangle> triangles;
};

// Reads the text of an OBJ file called name; false with error set when it refuses it.
bool obj_Read(std::string_view text, const std::string& name, ObjFile& file, std::string& error);

// The mesh of one or more OBJ files, one key frame each. A vertex is a pair of position and texture
// coordinate, numbered as the first file's triangles first use it; its texture coordinate is the
// first file's (u, 1 - v), so that v counts down the picture as texel rows do, and (0, 0) without
// one. Every file must have the first one's triangles with the same corners; false with error
// naming the first difference otherwise, or when the mesh is too large for the format.
bool obj_ToModel(const std::vector<ObjFile>& files, MeshModel& model, std::string& error);

// The vertices of the mesh (as obj_ToModel numbers them) at which the first file's own normals
// point away from the normals the loader derives from the winding of the faces; a vertex whose
// corners carry no normal is not counted. Returns that count and, in withNormals, how many were
// compared.
size_t obj_AgainstWinding(const ObjFile& file, const MeshModel& model, size_t& withNormals);
