// Bitmap: an 8-bit image whose pixels are intensities 0-255, rows top first with the pitch equal to
// the width. A bitmap owns its pixel memory, which starts on a cache line, stays at one address for
// the bitmap's life and starts cleared to 0. A bitmap belongs to the plug-in that created it;
// requesters borrow it and never destroy it.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

// Pixel memory starts on a cache line, so that the vector loops over a picture never split a
// load or a store across two lines.
inline constexpr std::align_val_t bmp_PixelAlignment{64};

struct Bitmap {
  struct FreePixels {
    void operator()(uint8_t* pixels) const { ::operator delete[](pixels, bmp_PixelAlignment); }
  };
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* pixels = nullptr;  // memory.get()
  std::unique_ptr<uint8_t[], FreePixels> memory;

  uint8_t& at(int32_t x, int32_t y) { return pixels[y * width + x]; }
  uint8_t at(int32_t x, int32_t y) const { return pixels[y * width + x]; }
};

// A new black bitmap. Negative sizes count as 0; a size beyond bmp_MaxSide on either side is the
// request error "picture size WxH out of range".
inline constexpr int32_t bmp_MaxSide = 16384;
Bitmap* bmp_Create(int32_t width, int32_t height);
int bmp_Destroy(Bitmap* bitmap);

// Fills all of target from source by nearest-neighbour sampling: target (j, i) takes source
// (trunc(j * sw / tw), trunc(i * sh / th)), the ratios computed once in double. A source without
// pixels (a side of 0) gives a black target.
int bmp_Scale(const Bitmap& source, Bitmap& target);

// The picture itself when it is width x height, otherwise a copy scaled into scratch (re-created
// at that size when needed; the caller owns it). Effects use it so that their loops can rely on
// the size of what an input answered.
const Bitmap& bmp_Conform(const Bitmap& picture, int32_t width, int32_t height, Bitmap*& scratch);

// Copies the w x h rectangle at (sx, sy) of source to (dx, dy) of target, clipped to both.
// Returns 0 (copying nothing) when an origin lies beyond the right or bottom edge of its bitmap.
// A negative origin moves both origins but does not shorten w or h; only far edges cut the size.
int bmp_Blit(const Bitmap& source, Bitmap& target, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
             int32_t w, int32_t h);
