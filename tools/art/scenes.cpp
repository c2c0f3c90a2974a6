/*
 * Folder joins each file name to its directory, writes the file through the files functions and
 * records the outcome. scenes_All lists every scene's section name and maker in running order.
 */
#include "tools/art/scenes.h"

#include <cstdio>

void Folder::Done(std::string_view name, bool ok) {
  if (!ok) {
    std::fprintf(stderr, "tarnu-art: can't write '%s/%.*s'\n", path_.c_str(), int(name.size()), name.data());
    ok_ = false;
  }
  // The name is kept even when writing failed, so written() counts every attempt, while ok_ stays
  // false after any failure.
  written_.emplace_back(name);
}

void Folder::Indexed(std::string_view name, const Canvas& picture, const Tint& tint) {
  Done(name, files_WriteIndexed(path_ + "/" + std::string(name), picture, tint));
}

void Folder::Truecolour(std::string_view name, const Canvas& picture, const Tint& tint) {
  Done(name, files_WriteTruecolour(path_ + "/" + std::string(name), picture, tint));
}

void Folder::Colours(std::string_view name, const std::vector<Stop>& stops) {
  Done(name, files_WritePalette(path_ + "/" + std::string(name), files_Palette(stops)));
}

const std::vector<SceneMaker>& scenes_All() {
  // This static table is built on the first call and then shared by every later call.
  static const std::vector<SceneMaker> kMakers = {
      {"kolmar.plg", scenes_Kolmar}, {"intro.plg", scenes_Intro},     {"vlak.plg", scenes_Vlak},
      {"horal.plg", scenes_Horal},   {"panaca.plg", scenes_Panaca},   {"vlek.plg", scenes_Vlek},
      {"baletky.plg", scenes_Baletky}, {"sachta.plg", scenes_Sachta}, {"vytah.plg", scenes_Vytah},
      {"kino.plg", scenes_Kino},     {"outtro.plg", scenes_Outtro},
  };
  return kMakers;
}

Canvas scenes_LightSpot(int size, float ambient) {
  Canvas spot(size, size, ambient);
  // Adding at most 255 - ambient, since coverage is at most 1, keeps the spot's brightest pixel
  // within 255.
  canvas_Glow(spot, size / 2.0, size / 2.0, size / 2.0, 255 - ambient, Blend::Add);
  return spot;
}
