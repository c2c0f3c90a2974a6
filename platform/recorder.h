// FrameRecorder: a console without a window that keeps a copy of the last frame shown (palette
// indices and the palette they were shown with) and gives keys queued by its owner. Offline
// commands and tests use it to see exactly what the display would show; the frame is written as
// a PNG in the display's colours, as a PGM of its indices, or summed up as a fingerprint.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/bitmap.h"
#include "platform/display.h"

struct rec_Frame {
  Bitmap picture;          // palette indices (the intensities the scene drew)
  scr_Palette palette{};   // packed 0x00RRGGBB entries of 8-bit levels
};

class FrameRecorder : public DisplayBackend {
 public:
  void Open(int32_t, int32_t) override {}
  void Close() override {}
  int ReadKey() override;
  void Present(const Bitmap& frame, const scr_Palette& palette) override;

  void QueueKey(int key) { keys_.push_back(key); }
  const rec_Frame& last() const { return last_; }
  int64_t presented() const { return presented_; }

 private:
  rec_Frame last_;
  int64_t presented_ = 0;
  std::deque<int> keys_;
};

// A 64-bit FNV-1a fingerprint of a frame: its size, its palette indices and its palette.
uint64_t rec_Fingerprint(const rec_Frame& frame);

// Writes a frame as an 8-bit RGB PNG, whole (a failure leaves what was there); false when the
// file cannot be written.
bool rec_WritePng(const rec_Frame& frame, const std::string& path);
// The same, only when nothing has the name yet: false (errno EEXIST) when something has.
bool rec_WriteNewPng(const rec_Frame& frame, const std::string& path);
// Writes width x height 0x00RRGGBB words (rows top first, no padding) as an 8-bit RGB PNG; false
// when the file cannot be written.
bool rec_WriteRgbPng(const uint32_t* colours, int32_t width, int32_t height, const std::string& path);
// Writes a frame's intensities as a binary PGM (P5, maxval 255); false when it cannot be written.
bool rec_WritePgm(const rec_Frame& frame, const std::string& path);
