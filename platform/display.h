// The display layer: one console showing 8-bit palettised frames, the shared palette, the keyboard
// and the pointer. Palette entries are packed 32-bit words 0x00RRGGBB, 256 in index order. What the
// console is (an SDL window, a video encoder, nothing at all, a test fake) is the DisplayBackend the
// program installs; the open flag, the palette, the key-down table, the two slot selectors and the
// pointer are this module's own state, used from the one engine thread. The show itself never
// writes the table, the selectors or the pointer: only a live player does (and tests).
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

// The key-down table read by key-driven plug-ins: 256 flags indexed by key code, all up at start.
// Codes outside 0-255 are never down and cannot be set.
bool scr_KeyDown(int32_t code);
void scr_SetKey(int32_t code, bool down);
void scr_ReleaseKeys();  // every key up

// The two slot selectors of the key-driven plug-ins' boards (10 slots each): the slot to store into
// and the slot to recall from, -1 (no slot, the value at start) or 0-9; other values count as -1.
inline constexpr int32_t scr_BoardSlots = 10;
int32_t scr_StoreSlot();
int32_t scr_RecallSlot();
void scr_SetSlots(int32_t store, int32_t recall);

// The pointer over the picture, as fractions of its width and height (0 the left or top edge, 1 the
// right or bottom one; clamped into 0-1). Unknown at start and after scr_ForgetPointer.
void scr_SetPointer(float x, float y);
void scr_ForgetPointer();

// The mouse along an axis (0 horizontal, any other value vertical), mapped onto min .. max: min at
// the left or top edge, max at the right or bottom. 0 while the pointer is unknown.
float scr_Mouse(int axis, float min, float max);
