// `tarnu mesh`: converts Wavefront OBJ files into a mesh file, several files becoming the key
// frames of one mesh, or writes a procedural mesh. It prints one summary line (and warnings) on
// standard output. A refusal raises cmd_Failure (app/command.h) and leaves any existing output
// file as it was: the file is written beside it and then renamed.
#pragma once

#include <string>
#include <vector>

struct cmd_MeshOptions {
  std::vector<std::string> paths;   // IN.obj OUT.msh, or OUT.msh alone with make
  std::vector<std::string> frames;  // further key frames, OBJ files after IN.obj
  std::string make;                 // a procedural mesh's name (shape_Names)
};

void cmd_Mesh(const cmd_MeshOptions& options);
