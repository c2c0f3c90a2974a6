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
#include "platform/files.h"
#include "render3d/scene_file.h"

namespace fs = std::filesystem;

namespace {

bool WriteBytes(const fs::path& path, const std::string& bytes) { return fil_WriteWhole(path.string(), bytes); }

bool WriteLightmaps(const SceneModel& model, const fs::path& maps, size_t& pictures) {
  std::vector<std::string> encoded(model.patches.size());
  for (size_t i = 0; i < model.objects.size(); i++) {
    const std::vector<ModelFace>& faces = model.objects[i].faces;
    for (size_t j = 0; j < faces.size(); j++) {
      const ModelPatch& patch = model.patches[faces[j].patch];
      if (!patch.lit) continue;
      std::string& png = encoded[faces[j].patch];
      if (png.empty() && !sfw_Png(patch, png)) return false;
      if (!WriteBytes(maps / fs::path(scn_LightmapName(model.slot, i, j)).filename(), png)) return false;
      pictures++;
    }
  }
  return true;
}

// Pictures and corner files of the set; anything else in its map folder is the user's.
bool IsOurs(const fs::path& file) {
  static const std::regex kOurs("o[0-9]+f[0-9]+\\.png|lmap\\.log", std::regex::icase);
  return std::regex_match(file.filename().string(), kOurs);
}

// The lightmaps are made in a hidden folder beside map.SLOT/, which then takes the old folder's
// place whole (a stale picture would give a face a lightmap; a failure on the way leaves the old
// folder as it was); the other files of the old folder are moved over into the new one.
void WriteMaps(const SceneModel& model, const fs::path& maps, size_t& pictures) {
  fs::path part = maps.parent_path() / ("." + maps.filename().string() + ".part");
  fs::path old = maps.parent_path() / ("." + maps.filename().string() + ".old");
  std::error_code error;
  fs::remove_all(part, error);
  fs::remove_all(old, error);
  if (!fs::create_directories(part, error)) throw cmd_Failure("can't prepare '" + maps.string() + "'");
  bool had = fs::exists(maps, error);
  bool made = WriteBytes(part / fs::path(scn_CornerFileName(model.slot)).filename(), sfw_CornerFile(model)) &&
              WriteLightmaps(model, part, pictures) && (!had || std::rename(maps.c_str(), old.c_str()) == 0);
  if (made && std::rename(part.c_str(), maps.c_str()) != 0) {
    if (had) std::rename(old.c_str(), maps.c_str());
    made = false;
  }
  fs::remove_all(part, error);
  if (!made) throw cmd_Failure("can't write '" + maps.string() + "'");
  if (!had) return;
  bool movedAll = true;
  for (const fs::directory_entry& entry : fs::directory_iterator(old, error))
    if (!IsOurs(entry.path()) && std::rename(entry.path().c_str(), (maps / entry.path().filename()).c_str()) != 0)
      movedAll = false;
  if (!movedAll || error) throw cmd_Failure("can't move the other files of '" + old.string() + "' back");
  fs::remove_all(old, error);
}

}  // namespace

void cmd_Scene(const std::string& description, const std::string& outDir) {
  auto started = std::chrono::steady_clock::now();
  std::string text, error;
  if (!cmd_ReadFile(description, text)) throw cmd_Failure("can't read '" + description + "'");
  SceneDescription scene;
  if (!desc_Parse(text, description, scene, error)) throw cmd_Failure(error);
  if (scene.file.find('/') != std::string::npos || scene.file.front() == '.')
    throw cmd_Failure("'" + scene.file + "' is not a plain file name");

  SceneModel model = model_Build(scene);
  bake_Lightmaps(scene, model);

  fs::path maps = fs::path(outDir) / ("map." + std::to_string(scene.slot));
  std::error_code ignored;
  fs::create_directories(outDir, ignored);
  size_t pictures = 0;
  WriteMaps(model, maps, pictures);
  if (!WriteBytes(fs::path(outDir) / scene.file, sfw_SceneFile(model))) throw cmd_Failure("can't write into '" + outDir + "'");

  size_t faces = 0;
  for (const ModelObject& object : model.objects) faces += object.faces.size();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("tarnu: %s: %zu objects, %zu faces, %zu lightmaps in %s (%.2f s)\n", scene.file.c_str(),
              model.objects.size(), faces, pictures, maps.string().c_str(), seconds);
}
