// The display layer: one console showing 8-bit palettised frames, the shared palette and the
// keyboard. Palette entries are packed 32-bit words 0x00RRGGBB, 256 in index order. What the console
// is (an SDL window, a video encoder, nothing at all, a test fake) is the DisplayBackend the program
// installs; the open flag and the palette are this module's own state, used from the one engine
// thread. A frame is presented from a Bitmap of palette indices.
#pragma once

#include <array>
#include <cstdint>

struct Bitmap;

using scr_Palette = std::array<uint32_t, 256>;

inline constexpr int32_t scr_ShowWidth = 640;  // the size the show opens the console at
inline constexpr int32_t scr_ShowHeight = 480;
inline constexpr int scr_Escape = 27;  // the key that ends the show

// What shows frames and gives keys. Open is called once per scr_Open of a closed console.
class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  virtual void Open(int32_t width, int32_t height) = 0;
  virtual void Close() = 0;
  // The next queued key press (Escape is scr_Escape), or 0 at once when none is waiting.
  virtual int ReadKey() = 0;
  // Shows one frame of palette indices, expanded through palette.
  virtual void Present(const Bitmap& frame, const scr_Palette& palette) = 0;
};

// Installs the console; nullptr (the default) is a console that shows nothing and has no keys.
// The backend is not owned and must outlive its use.
void scr_SetBackend(DisplayBackend* backend);

int scr_Open(int32_t width, int32_t height);  // opens the console once; later calls find it open
int scr_Close();                              // closes an open console; otherwise does nothing
bool scr_IsOpen();
int scr_ReadKey();

// Shows the frame on the console through the shared palette.
void scr_Present(const Bitmap& frame);

// Loads the 256 packed entries into the shared palette used by every later scr_Present.
void scr_SetPalette(const uint32_t* entries);
const scr_Palette& scr_CurrentPalette();

// The one palette expansion: width x height palette indices (rows top first, pitch = width) into
// packed 0x00RRGGBB words. Output rows start outputPitch words apart (outputPitch >= width), so a
// locked texture with padded rows can be written directly.
void scr_Expand(const uint8_t* pixels, int32_t width, int32_t height, const scr_Palette& palette, uint32_t* output,
                int32_t outputPitch);

// There is no mouse: every axis answers 0.
float scr_Mouse(int axis);
