// The display layer: one console showing 8-bit palettised frames, the off-screen surfaces that hold
// the pixels of every Bitmap, the shared palette and the keyboard. Surfaces are memory owned by this
// module; a surface's pixel address never moves, so bitmaps write into it at any time. Palette
// entries are packed 32-bit words 0x00RRGGBB, 256 in index order. What the console is (an SDL window,
// a video encoder, nothing at all, a test fake) is the DisplayBackend the program installs; the open
// flag, the palette and the surfaces are this module's own state, used from the one engine thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>

using scr_Palette = std::array<uint32_t, 256>;

// Pixel memory starts on a cache line, so that the vector loops over a picture never split a
// load or a store across two lines.
inline constexpr std::align_val_t scr_PixelAlignment{64};

struct scr_Surface {
  struct FreePixels {
    void operator()(uint8_t* pixels) const { ::operator delete[](pixels, scr_PixelAlignment); }
  };
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* pixels = nullptr;  // rows top first, pitch = width
  std::unique_ptr<uint8_t[], FreePixels> memory;
};

// What shows frames and gives keys. Open is called once per scr_Open of a closed console.
class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  virtual void Open(int32_t width, int32_t height) = 0;
  virtual void Close() = 0;
  // The next queued key press (Escape is 27), or 0 at once when none is waiting.
  virtual int ReadKey() = 0;
  // Shows one frame: width x height bytes of palette indices, expanded through palette.
  virtual void Present(const uint8_t* pixels, int32_t width, int32_t height, const scr_Palette& palette) = 0;
};

// Installs the console; nullptr (the default) is a console that shows nothing and has no keys.
// The backend is not owned and must outlive its use.
void scr_SetBackend(DisplayBackend* backend);

int scr_Open(int32_t width, int32_t height);  // opens the console once; later calls find it open
int scr_Close();                              // closes an open console; otherwise does nothing
bool scr_IsOpen();
int scr_ReadKey();

// A new surface of width x height pixels, cleared to 0 (a blank surface is black).
scr_Surface* scr_CreateSurface(int32_t width, int32_t height);
void scr_DestroySurface(scr_Surface* surface);

// Shows the surface on the console through the shared palette.
void scr_Present(scr_Surface* surface);

// Loads the 256 packed entries into the shared palette used by every later scr_Present.
void scr_SetPalette(const uint32_t* entries, scr_Surface* surface);
const scr_Palette& scr_CurrentPalette();

// Expands width x height palette indices (rows top first, pitch = width) into packed 0x00RRGGBB
// words through the palette. Output rows start outputPitch words apart (outputPitch >= width), so a
// locked texture with padded rows can be written directly.
void scr_Expand(const uint8_t* pixels, int32_t width, int32_t height, const scr_Palette& palette, uint32_t* output,
                int32_t outputPitch);

// There is no mouse: every axis answers 0.
float scr_Mouse(int axis);
