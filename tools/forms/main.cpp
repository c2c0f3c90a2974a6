// tarnu-forms: writes the text sources of the show's animations, meshes and 3D set into a folder.
//   tarnu-forms OUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/forms/forms.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarnu-forms OUT_DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  for (const FormFile& file : forms_All()) {
    std::string path = dir + "/" + std::string(file.name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file.make();
    out.close();
    if (!out) {
      std::fprintf(stderr, "tarnu-forms: can't write '%s'\n", path.c_str());
      return 1;
    }
  }
  std::printf("tarnu-forms: %zu files in %s\n", forms_All().size(), dir.c_str());
  return 0;
}
