// The files of `tarnu scene`, as bytes: the scene file (little-endian, packed; every object with one
// position key and one rotation key at frame 0 and a partition tree of one leaf that holds all its
// faces), the corner file "lmap.log" (15 floats per lit face: object-space x, y, z and lightmap
// u, v of its three corners, objects then faces in file order) and 8-bit grey PNG pictures,
// written with libpng without time stamps, so the same model always gives the same bytes.
#pragma once

#include <string>

#include "app/scene_model.h"

std::string sfw_SceneFile(const SceneModel& model);
std::string sfw_CornerFile(const SceneModel& model);
// False when libpng fails.
bool sfw_Png(const ModelPatch& patch, std::string& bytes);
