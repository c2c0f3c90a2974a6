/*
 * Builds a scene from a description file: parses it, builds the model and bakes its lightmaps. It
 * then writes the scene file, the corner file and one picture per lit face under outDir, at the
 * names scn_LightmapName gives. The map folder is created and cleared of an earlier run's pictures
 * and lmap.log before anything is written. Every failure leaves as a cmd_Failure.
 */
#include "app/scene_command.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "app/command.h"
#include "app/scene_bake.h"
#include "app/scene_description.h"
#include "app/scene_model.h"
#include "app/scene_writer.h"
#include "render3d/scene_file.h"

namespace fs = std::filesystem;

namespace {

bool WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  // After close the stream's state shows whether the open, the write or the close failed.
  return bool(out);
}

// Pictures and corner files of an earlier run: a stale picture would give a face a lightmap.
bool ClearLightmaps(const fs::path& folder) {
  // regex_match needs the whole name to match, so only names such as o3f12.png or LMAP.LOG go and
  // other files stay.
  static const std::regex kOurs("o[0-9]+f[0-9]+\\.png|lmap\\.log", std::regex::icase);
  std::error_code error;
  // If the folder can't be read, the loop does nothing and the error set here makes the result
  // false.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    if (std::regex_match(entry.path().filename().string(), kOurs) && !fs::remove(entry.path(), error)) return false;
  return !error;
}

bool WriteLightmaps(const SceneModel& model, const fs::path& outDir, size_t& pictures) {
  // One encoding per patch: a patch shared by several faces is encoded once and written under each
  // face's name.
  std::vector<std::string> encoded(model.patches.size());
  for (size_t i = 0; i < model.objects.size(); i++) {
    const std::vector<ModelFace>& faces = model.objects[i].faces;
    for (size_t j = 0; j < faces.size(); j++) {
      const ModelPatch& patch = model.patches[faces[j].patch];
      if (!patch.lit) continue;
      std::string& png = encoded[faces[j].patch];
      if (png.empty() && !sfw_Png(patch, png)) return false;
      if (!WriteBytes(outDir / scn_LightmapName(model.slot, i, j), png)) return false;
      pictures++;
    }
  }
  return true;
}

}  // namespace

void cmd_Scene(const std::string& description, const std::string& outDir) {
  auto started = std::chrono::steady_clock::now();
  std::string text, error;
  if (!cmd_ReadFile(description, text)) throw cmd_Failure("can't read '" + description + "'");
  SceneDescription scene;
  if (!desc_Parse(text, description, scene, error)) throw cmd_Failure(error);
  // Names with a slash or a leading dot are refused, so the scene file is written directly in
  // outDir.
  if (scene.file.find('/') != std::string::npos || scene.file.front() == '.')
    throw cmd_Failure("'" + scene.file + "' is not a plain file name");

  SceneModel model = model_Build(scene);
  bake_Lightmaps(scene, model);

  fs::path maps = fs::path(outDir) / ("map." + std::to_string(scene.slot));
  std::error_code ignored;
  // The result is checked next through is_directory, which also fails when a file stands in the
  // folder's place.
  fs::create_directories(maps, ignored);
  if (!fs::is_directory(maps) || !ClearLightmaps(maps)) throw cmd_Failure("can't prepare '" + maps.string() + "'");
  size_t pictures = 0;
  // The writes stop at the first failure; files written before it stay.
  if (!WriteBytes(fs::path(outDir) / scene.file, sfw_SceneFile(model)) ||
      !WriteBytes(fs::path(outDir) / scn_CornerFileName(scene.slot), sfw_CornerFile(model)) ||
      !WriteLightmaps(model, outDir, pictures))
    throw cmd_Failure("can't write into '" + outDir + "'");

  size_t faces = 0;
  // Every face counts here, lit or not, while pictures counts only the lightmap files written.
  for (const ModelObject& object : model.objects) faces += object.faces.size();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("tarnu: %s: %zu objects, %zu faces, %zu lightmaps in %s (%.2f s)\n", scene.file.c_str(),
              model.objects.size(), faces, pictures, maps.string().c_str(), seconds);
}
