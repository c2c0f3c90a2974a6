// Screen: the root of a scene. It requests its input at xres x yres and shows the frame through its
// palette file (768 bytes: 256 entries of red, green, blue, each a 6-bit level 0-63), brightened
// or darkened by the integer part of its shade: every level plus the shade, clamped to 0-63, times
// 4. The palette goes to the display only when that integer changes. A request whose first
// argument is 0 prepares (pulls one frame without showing it); any other shows.
//   screen(xres=320, yres=240, pal=NAME, in=STREAM, shade=VALUE)
#pragma once

#include <array>
#include <cstdint>

#include "core/params.h"
#include "core/plugin.h"
#include "platform/display.h"

class Screen : public Stream {
 public:
  explicit Screen(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kIn{"in", lst_Stream}, kShade{"shade", lst_Value}, kXres{"xres", lst_Number},
                             kYres{"yres", lst_Number}, kPal{"pal", lst_Palette, true};
  static constexpr lst_Param kParams[] = {kIn, kShade, kXres, kYres, kPal};

  static constexpr size_t kPaletteBytes = 768;
  using PaletteFile = std::array<uint8_t, kPaletteBytes>;

  // The display palette for a shade: packed 0x00RRGGBB words of 8-bit levels (6-bit level * 4).
  static scr_Palette ShadedPalette(const PaletteFile& levels, int32_t shade);

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  int32_t xres_, yres_;
  PaletteFile palette_{};
  PlugIn* in_;
  PlugIn* shade_;
  int32_t lastShade_ = -1;
};
