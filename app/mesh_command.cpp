/*
 * Carries out `tarnu mesh`: the OBJ file and any --frames files are read in order as key frames 0,
 * 1, ..., or a named procedural shape is built instead, and either way one MeshModel results. Its
 * bytes go to a temporary file beside the output, which is then renamed over it, and one summary
 * line is printed. Only for converted OBJ input, the normals written in the first file are then
 * compared with those the engine derives from the winding, with a warning when more than half
 * point against them.
 */
#include "app/mesh_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/command.h"
#include "app/mesh_model.h"
#include "app/mesh_obj.h"
#include "app/mesh_shapes.h"

namespace {

// The whole file is read as bytes. A file that cannot be opened and a read that fails give
// different messages.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw cmd_Failure("can't open '" + path + "'");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw cmd_Failure("can't read '" + path + "'");
  return text.str();
}

// Writes beside the target and renames, so that a failure leaves what was there.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush()) {
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      throw cmd_Failure("can't write '" + path + "'");
    }
  }
  std::error_code failed;
  std::filesystem::rename(partial, path, failed);
  if (failed) {
    std::filesystem::remove(partial, failed);
    throw cmd_Failure("can't write '" + path + "'");
  }
}

// files is filled for the caller, who later uses files[0] for the winding check. Each
// emplace_back'd entry is filled by obj_Read. Its error already carries the file name and line.
MeshModel Convert(const std::string& input, const std::vector<std::string>& frames, std::vector<ObjFile>& files) {
  std::vector<std::string> names{input};
  names.insert(names.end(), frames.begin(), frames.end());
  std::string error;
  for (const std::string& name : names)
    if (!obj_Read(ReadFile(name), name, files.emplace_back(), error)) throw cmd_Failure(error);
  MeshModel model;
  if (!obj_ToModel(files, model, error)) throw cmd_Failure(error);
  return model;
}

MeshModel Make(const std::string& name) {
  MeshModel model;
  if (!shape_Make(name, model)) {
    std::string known;
    // The known names are joined with ", " for the message, e.g. "cube, sphere".
    for (const std::string& s : shape_Names()) known += (known.empty() ? "" : ", ") + s;
    throw cmd_Failure("no procedural mesh '" + name + "' (there are " + known + ")");
  }
  return model;
}

// Picks the noun by count: (1, "vertex", "vertices") gives "1 vertex", 0 gives "0 vertices".
std::string Count(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

void cmd_Mesh(const cmd_MeshOptions& options) {
  bool making = !options.make.empty();
  // --make takes only OUT.msh; conversion takes IN.obj and OUT.msh, so any other count is refused
  // before anything is read.
  if (options.paths.size() != (making ? 1u : 2u))
    throw cmd_Failure(making ? "--make writes one file: tarnu mesh --make NAME OUT.msh"
                             : "give the OBJ file and the mesh file to write: tarnu mesh IN.obj OUT.msh");
  if (making && !options.frames.empty()) throw cmd_Failure("--frames takes OBJ files, not a procedural mesh");
  std::vector<ObjFile> files;
  // When making, files stays empty, so the winding check below is skipped.
  MeshModel model = making ? Make(options.make) : Convert(options.paths[0], options.frames, files);
  const std::string& output = options.paths.back();
  WriteFile(output, msh_Encode(model));
  std::printf("%s: %s, %s, %s\n", output.c_str(), Count(model.frames.size(), "key frame", "key frames").c_str(),
              Count(model.texCoords.size(), "vertex", "vertices").c_str(),
              Count(model.faces.size(), "face", "faces").c_str());
  if (files.empty()) return;
  // compared is set by obj_AgainstWinding to the number of vertices that carry a normal in the
  // file.
  size_t compared = 0, against = obj_AgainstWinding(files[0], model, compared);
  // The warning needs a strict majority. Example: 11 of 20 warns, 10 of 20 does not, and a file
  // without normals gives 0 of 0.
  if (against * 2 > compared)
    std::printf("warning: at %zu of %zu vertices the normals of %s point against the winding of its faces; the\n"
                "show draws the side the faces turn to the eye by their winding (reverse the corners to turn them)\n",
                against, compared, files[0].name.c_str());
}

