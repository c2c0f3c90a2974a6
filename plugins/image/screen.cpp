/*
 * Shows a frame at a fixed resolution through a palette file loaded at build time. Construction
 * checks xres and yres and reads the 768-byte palette, failing the build on bad input. A showing
 * request opens the display at that resolution, pulls in's frame at it, resends the palette only
 * when the shade's integer part differs from the one last shown, and presents the frame. A request
 * with width 0 only pulls a frame.
 */
#include "plugins/image/screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/fatal.h"
#include "core/numbers.h"
#include "core/params.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/bitmap.h"

namespace {

constexpr int32_t kMaxLevel = 63;  // palette files hold 6-bit levels
constexpr int32_t kMaxResolution = 8192;

int32_t ReadResolution(const Definition& definition, const lst_Param& param, float fallback) {
  // The value is truncated before the range check, so xres=0.5 becomes 0 and fails, as does 9000.
  int32_t size = num_Trunc(lst_GetFloat(definition, param, fallback));
  if (size < 1 || size > kMaxResolution)
    plg_BuildError("screen '%s': %s=%d is outside 1 to %d", definition.label.c_str(), std::string(param.name).c_str(),
                   size, kMaxResolution);
  return size;
}

Screen::PaletteFile LoadPalette(const Definition& definition) {
  std::optional<std::string> name = lst_FindString(definition, Screen::kPal);
  // An empty pal= counts as no palette at all.
  if (!name || name->empty()) plg_BuildError("screen '%s': no palette given (pal=)", definition.label.c_str());
  dat_File file = dat_Open(*name);
  if (!file) plg_BuildError("screen '%s': palette '%s' not found", definition.label.c_str(), name->c_str());
  Screen::PaletteFile palette;
  // Only the first 768 bytes are read, so a longer file loads; a shorter one fails the build.
  if (std::fread(palette.data(), 1, palette.size(), file.get()) != palette.size())
    plg_BuildError("screen '%s': palette '%s' is shorter than 768 bytes", definition.label.c_str(), name->c_str());
  return palette;
}

}  // namespace

Screen::Screen(Definition& built)
    : Stream(built),
      xres_(ReadResolution(built, kXres, 320)),
      yres_(ReadResolution(built, kYres, 240)),
      palette_(LoadPalette(built)),
      in_(lst_GetStream(built, kIn)),
      shade_(lst_GetValue(built, kShade, 0)) {}

scr_Palette Screen::ShadedPalette(const PaletteFile& levels, int32_t shade) {
  // For example, level 60 with shade 10 clamps to 63 and gives 252, while level 5 with shade -8
  // clamps to 0. The 64-bit sum keeps an extreme shade from overflowing.
  auto level = [shade](uint8_t value) { return uint32_t(std::clamp(int64_t(value) + shade, int64_t(0), int64_t(kMaxLevel)) * 4); };
  scr_Palette packed;
  for (size_t i = 0; i < packed.size(); i++)
    packed[i] = level(levels[3 * i]) << 16 | level(levels[3 * i + 1]) << 8 | level(levels[3 * i + 2]);
  return packed;
}

Bitmap* Screen::AnswerStream(int32_t width, int32_t) {
  // The prepare request pulls in at the screen's own resolution and neither opens the display nor
  // shows anything.
  if (width == 0) {
    in_->RequestStream(xres_, yres_);
    return nullptr;
  }
  scr_Open(xres_, yres_);
  int32_t shade = num_Trunc(shade_->RequestValue());
  Bitmap* frame = plg_RequestPicture(*in_, xres_, yres_);
  // The shade is recorded only after presenting, so the next frame compares against the shade
  // actually shown.
  if (shade != lastShade_) scr_SetPalette(ShadedPalette(palette_, shade).data());
  scr_Present(*frame);
  lastShade_ = shade;
  return nullptr;
}
