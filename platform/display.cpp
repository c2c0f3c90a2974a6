/*
 * Forwards open, close, present and key reads to the installed backend. The open flag guards the
 * calls so the backend sees Open only on a closed-to-open change. Without a backend these calls
 * only flip the flag, and key reads give 0. The palette is copied in once and passed to every
 * Present. Key, slot and pointer setters validate or clamp their input before storing it.
 */
#include "platform/display.h"

#include <algorithm>

#include "platform/bitmap.h"

namespace {

// The layer's module-wide state: the installed console, its open flag and the shared palette; the
// key-down table, the slot selectors and the pointer that key- and mouse-driven plug-ins read.
DisplayBackend* backend = nullptr;
bool consoleOpen = false;
scr_Palette palette{};
std::array<bool, 256> keysDown{};
int32_t storeSlot = -1, recallSlot = -1;
bool pointerKnown = false;
float pointerX = 0, pointerY = 0;

bool IsCode(int32_t code) { return code >= 0 && code < int32_t(keysDown.size()); }
// Any value outside 0-9 becomes -1.
int32_t Slot(int32_t slot) { return slot >= 0 && slot < scr_BoardSlots ? slot : -1; }
// A NaN fails both comparisons and falls to 0.
float Fraction(float f) { return f > 0 ? (f < 1 ? f : 1) : 0; }  // not a number: 0

}  // namespace

void scr_SetBackend(DisplayBackend* newBackend) {
  backend = newBackend;
  // A newly installed backend starts closed, so the next scr_Open calls its Open; the previous
  // backend is not closed here.
  consoleOpen = false;
}

int scr_Open(int32_t width, int32_t height) {
  if (consoleOpen) return 1;
  if (backend) backend->Open(width, height);
  consoleOpen = true;
  return 1;
}

int scr_Close() {
  if (!consoleOpen) return 1;
  if (backend) backend->Close();
  consoleOpen = false;
  return 1;
}

bool scr_IsOpen() { return consoleOpen; }

int scr_ReadKey() { return backend ? backend->ReadKey() : 0; }

void scr_Present(const Bitmap& frame) {
  if (backend) backend->Present(frame, palette);
}

void scr_SetPalette(const uint32_t* entries) {
  // entries must hold at least 256 words.
  std::copy_n(entries, palette.size(), palette.begin());
}

const scr_Palette& scr_CurrentPalette() { return palette; }

void scr_Expand(const uint8_t* pixels, int32_t width, int32_t height, const scr_Palette& palette, uint32_t* output,
                int32_t outputPitch) {
  for (int32_t y = 0; y < height; y++) {
    // Input rows are packed width bytes apart, while output rows are outputPitch words apart.
    const uint8_t* row = pixels + size_t(y) * size_t(width);
    uint32_t* out = output + size_t(y) * size_t(outputPitch);
    for (int32_t x = 0; x < width; x++) out[x] = palette[row[x]];
  }
}

bool scr_KeyDown(int32_t code) { return IsCode(code) && keysDown[size_t(code)]; }

void scr_SetKey(int32_t code, bool down) {
  if (IsCode(code)) keysDown[size_t(code)] = down;
}

void scr_ReleaseKeys() { keysDown.fill(false); }

int32_t scr_StoreSlot() { return storeSlot; }
int32_t scr_RecallSlot() { return recallSlot; }

void scr_SetSlots(int32_t store, int32_t recall) {
  storeSlot = Slot(store);
  recallSlot = Slot(recall);
}

void scr_SetPointer(float x, float y) {
  pointerKnown = true;
  pointerX = Fraction(x), pointerY = Fraction(y);
}

void scr_ForgetPointer() { pointerKnown = false; }

float scr_Mouse(int axis, float min, float max) {
  if (!pointerKnown) return 0;
  // With axis 0, pointerX 0.25, min -1 and max 1, the result is -1 + 2 * 0.25 = -0.5.
  return min + (max - min) * (axis == 0 ? pointerX : pointerY);
}
