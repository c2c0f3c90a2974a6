// The pictures and palettes of the show's eleven scenes. Each scene's maker draws its pictures
// and writes them, with its palette, into a folder under the names the script uses (archive names
// of at most 19 characters). Writing fails only when a file can't be written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/art/canvas.h"
#include "tools/art/files.h"

// Where a scene's files go; records what was written.
class Folder {
 public:
  explicit Folder(std::string path) : path_(std::move(path)) {}
  void Indexed(std::string_view name, const Canvas& picture, const Tint& tint = {});
  void Truecolour(std::string_view name, const Canvas& picture, const Tint& tint = {});
  void Colours(std::string_view name, const std::vector<Stop>& stops);
  const std::vector<std::string>& written() const { return written_; }
  bool ok() const { return ok_; }

 private:
  void Done(std::string_view name, bool ok);
  std::string path_;
  std::vector<std::string> written_;
  bool ok_ = true;
};

struct SceneMaker {
  std::string_view section;  // the script section the files are for
  void (*make)(Folder&);
};

// Every scene's maker, in running order.
const std::vector<SceneMaker>& scenes_All();

// Shared pictures drawn by more than one scene: a soft light spot on an ambient level (a tile of
// size x size), and the sunset landscape of the train scene that the cinema shows again.
Canvas scenes_LightSpot(int size, float ambient);
Canvas scenes_Landscape();
Canvas scenes_Train();

// The makers, one per section.
void scenes_Kolmar(Folder& out);
void scenes_Intro(Folder& out);
void scenes_Vlak(Folder& out);
void scenes_Horal(Folder& out);
void scenes_Panaca(Folder& out);
void scenes_Vlek(Folder& out);
void scenes_Baletky(Folder& out);
void scenes_Sachta(Folder& out);
void scenes_Vytah(Folder& out);
void scenes_Kino(Folder& out);
void scenes_Outtro(Folder& out);
