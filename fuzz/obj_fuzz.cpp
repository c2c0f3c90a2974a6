// libFuzzer target for the OBJ reader of `tarnu mesh`: the input is the text of an OBJ file. A file
// it reads becomes a mesh (unless it is too large for the format); what the command would write
// must load in the engine with the same counts and the normals the command warns by. A refusal
// must say why. Crashes, hangs, leaks and undefined behaviour are findings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/mesh_model.h"
#include "app/mesh_obj.h"
#include "render3d/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ObjFile file;
  std::string error;
  if (!obj_Read(text, "fuzz.obj", file, error)) {
    if (!error.starts_with("fuzz.obj:")) std::abort();
    return 0;
  }
  MeshModel model;
  if (!obj_ToModel({file}, model, error)) return 0;  // beyond 65535 vertices or faces
  size_t compared = 0;
  if (obj_AgainstWinding(file, model, compared) > compared) std::abort();
  std::string bytes = msh_Encode(model);
  std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!stream) std::abort();
  std::unique_ptr<Mesh> mesh = mesh_Read(stream);
  std::fclose(stream);
  if (!mesh || size_t(mesh->vertexCount) != model.texCoords.size() || size_t(mesh->faceCount) != model.faces.size())
    std::abort();
  std::vector<MeshVector> normals(model.frames[0].size());
  mesh_VertexNormals(model.frames[0], model.faces, normals);
  if (!normals.empty() && std::memcmp(normals.data(), mesh->normals.data(), normals.size() * sizeof(MeshVector)) != 0)
    std::abort();
  return 0;
}
