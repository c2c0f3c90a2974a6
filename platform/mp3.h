// Music from an MP3 file: libmpg123 decodes the whole file when it is loaded, resampled to 44100 Hz,
// 16-bit, two channels whatever the file's own rate and channels, so that a byte position means the
// same time in every file (176,400 bytes a second). SDL2 audio plays it from Play on; the position
// is the count of decoded bytes handed to the audio device, and stays at the decoded length once
// the music has ended. Load fails with "Can't initialize device" (SDL's failure result, -1) when no
// audio device opens, and with "Can't play the file" (mpg123's error code) when the file is missing,
// unreadable or holds no MP3 audio.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/music.h"

// Bytes of 44100 Hz 16-bit stereo sound in native byte order, left sample first.
using mp3_Sound = std::vector<uint8_t>;

// Decodes a whole MP3 file into sound; the error carries mpg123's code and "Can't play the file".
std::optional<mzx_Error> mp3_Decode(const char* path, mp3_Sound& sound);

// Fills one buffer of the audio device with the sound from byte `played` on, silence after its
// end; returns the new count of bytes played (never beyond the sound's length).
size_t mp3_Fill(const mp3_Sound& sound, size_t played, uint8_t* stream, size_t bytes);

class Mp3Music : public MusicBackend {
 public:
  Mp3Music() = default;
  ~Mp3Music() override;
  Mp3Music(const Mp3Music&) = delete;
  Mp3Music& operator=(const Mp3Music&) = delete;

  std::optional<mzx_Error> Load(const char* path) override;
  void Play() override;
  int32_t Position() override;
  void Free() override;

  size_t length() const { return sound_.size(); }

 private:
  static void Fill(void* self, uint8_t* stream, int bytes);

  mp3_Sound sound_;
  // Bytes of sound_ handed to the device: written by SDL's audio thread, read by the show.
  std::atomic<size_t> played_{0};
  uint32_t device_ = 0;  // SDL_AudioDeviceID, 0 when none is open
  bool audioStarted_ = false;
};
