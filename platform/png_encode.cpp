/*
 * Encodes a pngw_Picture as PNG bytes in memory through libpng, and can write those bytes to a
 * file whole. pngw_Encode checks the picture with Fits, creates libpng's write and info structs
 * with silent handlers, and passes them to WriteRows. WriteRows sets the header, the palette and
 * the sRGB chunk, then writes every row into a string through AppendToString. A libpng error
 * longjmps back into WriteRows, which then returns false. pngw_Encode destroys the structs either
 * way and empties the bytes when the encoding fails.
 */
#include "platform/png_encode.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/files.h"

namespace {

struct Layout {
  int colourType;      // the PNG colour type written
  size_t bytesAPixel;  // in the caller's rows
};

// Indexed by the pngw_Layout value, so the entries must stay in the enum's order.
constexpr std::array<Layout, 4> kLayouts = {{
    {PNG_COLOR_TYPE_GRAY, 1},
    {PNG_COLOR_TYPE_PALETTE, 1},
    {PNG_COLOR_TYPE_RGB, 3},
    {PNG_COLOR_TYPE_RGB, 4},  // blue, green, red and an unused byte: libpng reorders and drops
}};
// Words is the last enumerator, so this fails to compile when a layout is added without its entry.
static_assert(kLayouts.size() == size_t(pngw_Layout::Words) + 1);

// libpng's write callback: the io pointer is the string passed to png_set_write_fn, so each piece
// libpng emits is appended to it in order.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Nothing is buffered outside the string, so a flush has nothing to do.
void Flush(png_structp) {}

// libpng's own handlers print; these stay silent (the caller reports the failure).
[[noreturn]] void Refuse(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// The warning handler drops libpng's warnings; only errors, through Refuse, stop the encoding.
void Ignore(png_structp, png_const_charp) {}

// Rejects empty sizes and missing pixels up front; an indexed picture needs 1 to 256 entries, the
// most a PLTE chunk and the entries array below hold.
bool Fits(const pngw_Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0 || !picture.pixels) return false;
  if (picture.layout != pngw_Layout::Indexed) return true;
  return !picture.palette.empty() && picture.palette.size() <= 256;
}

// Runs libpng over the rows; it reports its errors by jumping back here, so nothing with a
// destructor lives in this frame.
bool WriteRows(png_structp png, png_infop info, const pngw_Picture& picture, std::string& bytes) {
  const Layout& layout = kLayouts[size_t(picture.layout)];
  // Filled before setjmp, and never changed after it, so its contents still hold if libpng jumps
  // back.
  png_color entries[256];
  for (size_t i = 0; i < picture.palette.size() && i < 256; i++)
    entries[i] = {picture.palette[i][0], picture.palette[i][1], picture.palette[i][2]};
  // Returns nonzero only when Refuse longjmps back here after a libpng error.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, &bytes, AppendToString, Flush);
  // A negative level, the default -1, leaves libpng's own compression level.
  if (picture.zlibLevel >= 0) png_set_compression_level(png, picture.zlibLevel);
  png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, layout.colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.layout == pngw_Layout::Indexed) png_set_PLTE(png, info, entries, int(picture.palette.size()));
  if (picture.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  // In memory each word reads blue, green, red, 0; png_set_bgr swaps the first three and the
  // filler setting drops the fourth byte, so libpng takes 4 bytes a pixel and writes RGB.
  if (picture.layout == pngw_Layout::Words) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  }
  // Rows have no padding: for example a 320-pixel Words row is 320 x 4 = 1280 bytes.
  size_t rowBytes = size_t(picture.width) * layout.bytesAPixel;
  for (int32_t y = 0; y < picture.height; y++) png_write_row(png, picture.pixels + size_t(y) * rowBytes);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool pngw_Encode(const pngw_Picture& picture, std::string& bytes) {
  bytes.clear();
  if (!Fits(picture)) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Refuse, Ignore);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A failed create leaves info null, so WriteRows is skipped and the result is false.
  bool written = info && WriteRows(png, info, picture, bytes);
  // Runs on every path, after a jump as well, so neither struct outlives the call.
  png_destroy_write_struct(&png, &info);
  if (!written) bytes.clear();
  return written;
}

bool pngw_WriteFile(const pngw_Picture& picture, const std::string& path) {
  std::string bytes;
  return pngw_Encode(picture, bytes) && fil_WriteWhole(path, bytes);
}
