// The mesh tool behind `tarnu mesh`: converts Wavefront OBJ files into a mesh file, several files
// becoming the key frames of one mesh, or writes a procedural mesh. It prints one summary line
// (and warnings) on standard output; a refusal is one "tarnu: ..." line on standard error and
// status 1, leaving any existing output file as it was.
#pragma once

#include <string>
#include <vector>

struct MeshToolOptions {
  std::vector<std::string> paths;   // IN.obj OUT.msh, or OUT.msh alone with make
  std::vector<std::string> frames;  // further key frames, OBJ files after IN.obj
  std::string make;                 // a procedural mesh's name (shape_Names)
};

int mesh_Tool(const MeshToolOptions& options);
