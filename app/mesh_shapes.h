// Procedural meshes for the show, with texture coordinates, sized for the engine's projection (the
// eye 400 units in front of the origin; positions are truncated to whole units before they turn).
// Every face winds so that its normal, (p1 - p0) x (p2 - p0), points out of the solid: the side
// the engine draws.
//   cube   half size 80, one picture on each side: 24 vertices, 12 faces
//   sphere radius 110, 32 x 16: 561 vertices, 960 faces
//   torus  ring 90, tube 35, 32 x 16: 561 vertices, 1024 faces
//   knot   a (2, 3) torus knot, tube 14, 125 x 8: 1134 vertices, 2000 faces
//   morph  two key frames: a cube of half size 80 cut 8 x 8 on each side, and the same vertices
//          on a sphere of radius 110: 486 vertices, 768 faces
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/mesh_model.h"

// The names --make knows, in the order of the list above.
const std::vector<std::string>& shape_Names();

// The mesh called name; false when there is none of that name.
bool shape_Make(std::string_view name, MeshModel& model);
