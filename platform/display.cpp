#include "platform/display.h"

#include <algorithm>

#include "platform/bitmap.h"

namespace {

// The layer's module-wide state: the installed console, its open flag and the shared palette.
DisplayBackend* backend = nullptr;
bool consoleOpen = false;
scr_Palette palette{};

}  // namespace

void scr_SetBackend(DisplayBackend* newBackend) {
  backend = newBackend;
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
  std::copy_n(entries, palette.size(), palette.begin());
}

const scr_Palette& scr_CurrentPalette() { return palette; }

void scr_Expand(const uint8_t* pixels, int32_t width, int32_t height, const scr_Palette& palette, uint32_t* output,
                int32_t outputPitch) {
  for (int32_t y = 0; y < height; y++) {
    const uint8_t* row = pixels + size_t(y) * size_t(width);
    uint32_t* out = output + size_t(y) * size_t(outputPitch);
    for (int32_t x = 0; x < width; x++) out[x] = palette[row[x]];
  }
}

float scr_Mouse(int) { return 0; }
