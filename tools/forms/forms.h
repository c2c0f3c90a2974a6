// The text sources of the show's vector animations, meshes and 3D set: descriptions for
// `tarnu vecanim`, Wavefront OBJ files for `tarnu mesh` and a set description for `tarnu scene`,
// which the build turns into archive entries. Each maker returns the whole text of one file;
// positions come from fixed seeds and portable arithmetic, so the text is the same on every run.
// Coordinates of animations are pixels of the scene's 320 x 240 frame.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct FormFile {
  std::string_view name;  // the file's name in the output folder
  std::string (*make)();
};

// Every file, in running order of the scenes that use them.
const std::vector<FormFile>& forms_All();

// kolmar: the title's letters flying in as shards from all sides and landing as the 5 x 7 font
// pixels of "TARNU" where the relief logo has them (17 keyframes).
std::string forms_Title();
// panaca: the stage's two curtains drawn apart and gathered at the sides, folds and hems moving
// with them (6 keyframes).
std::string forms_Curtains();
// panaca: the circus tent behind the stage, an OBJ model with texture coordinates.
std::string forms_Tent();
// sachta: the mine shaft as a lightmapped set: rock walls, timber sets every few metres, the ladder
// and lamps, and the camera's way down.
std::string forms_Shaft();
