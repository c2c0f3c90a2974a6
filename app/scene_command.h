// tarnu scene DESC OUT_DIR: builds a lightmapped 3D set for the scene plug-in from a text
// description (app/scene_description.h, docs/scene-format.md). Writes into OUT_DIR the scene file
// under the name the description gives and, in "map.SLOT/", one lightmap picture per lit face and
// the corner file "lmap.log"; pictures and corner files left there by an earlier run are removed
// first. Pack OUT_DIR (tarnu pack) to use it. It prints one summary line on standard output; a
// description it refuses, or a file it cannot read or write, raises cmd_Failure (app/command.h).
#pragma once

#include <string>

// The command's description for its --help.
inline constexpr const char* cmd_SceneHelp =
    "Build a scene file, its lightmap pictures and lmap.log from a text description of boxes, rooms\n"
    "and slabs, objects in a hierarchy, point lights and a camera path (see docs/scene-format.md).\n"
    "The lightmaps are baked with distance falloff, Lambert's cosine, shadows and an ambient floor.";

void cmd_Scene(const std::string& description, const std::string& outDir);
