// FrameRecorder: a console without a window that keeps a copy of the last frame shown (palette
// indices and the palette they were shown with) and gives keys queued by its owner. Offline
// commands and tests use it to see exactly what the display would show.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/display.h"

struct rec_Frame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // palette indices, rows top first
  scr_Palette palette{};        // packed 0x00RRGGBB entries of 8-bit levels

  // width * height * 3 bytes of red, green, blue.
  std::vector<uint8_t> Rgb() const;
  // Intensity of each pixel: the palette index itself.
  const std::vector<uint8_t>& Intensities() const { return pixels; }
};

class FrameRecorder : public DisplayBackend {
 public:
  void Open(int32_t, int32_t) override {}
  void Close() override {}
  int ReadKey() override;
  void Present(const uint8_t* pixels, int32_t width, int32_t height, const scr_Palette& palette) override;

  void QueueKey(int key) { keys_.push_back(key); }
  const rec_Frame& last() const { return last_; }
  int64_t presented() const { return presented_; }

 private:
  rec_Frame last_;
  int64_t presented_ = 0;
  std::deque<int> keys_;
};

// Writes a frame as an 8-bit RGB PNG; false when the file cannot be written.
bool rec_WritePng(const rec_Frame& frame, const std::string& path);
// Writes a frame's intensities as a binary PGM (P5, maxval 255); false when it cannot be written.
bool rec_WritePgm(const rec_Frame& frame, const std::string& path);
