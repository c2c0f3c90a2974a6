// Music from an MP3 or a WAV file: libmpg123 decodes an MP3 (SDL2 reads a WAV and its audio
// stream converts it) as a whole when it is loaded, resampled to 44100 Hz, 16-bit, two channels
// whatever the file's own rate and channels, so that a byte position means the same time in every
// file (176,400 bytes a second). SDL2 audio plays it from Play on; the position
// is the count of decoded bytes handed to the audio device, and stays at the decoded length once
// the music has ended. Load fails with "Can't initialize device" (SDL's failure result, -1) when no
// audio device opens, and with "Can't play the file" (mpg123's error code) when the file is missing,
// unreadable or holds no MP3 audio. The position is what has been heard: the bytes handed out
// before the buffer the device is playing, plus the time since it began, so that the picture is
// never ahead of the sound.
#pragma once

#include <mutex>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/music.h"

// Bytes of 44100 Hz 16-bit stereo sound in native byte order, left sample first.
using mp3_Sound = std::vector<uint8_t>;

// Decodes a whole MP3 or WAV file (told apart by a WAV's "RIFF...WAVE" header) into sound; the
// error carries mpg123's code (-1 for a WAV SDL can't read) and "Can't play the file".
std::optional<mzx_Error> mp3_Decode(const char* path, mp3_Sound& sound);

// The length mp3_Decode would give, in bytes of its sound, found without decoding an MP3: its
// frame headers are scanned (a WAV file is decoded; it is quick). None where mp3_Decode fails.
std::optional<size_t> mp3_Length(const char* path);

// Whether the frame count libmpg123 finds in the file's Xing/Info header (or estimates without
// one) is one the file could hold. Encoders write the count for gapless playback, and libmpg123
// trusts it: a damaged one (billions of frames in a few hundred bytes) makes it search for half a
// minute, so mp3_Decode ignores such a header.
bool mp3_InfoFramePlausible(const char* path);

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
  void Seek(int32_t position, bool playing) override;
  void Pause(bool paused) override;
  std::optional<int32_t> Length() override;

  size_t length() const { return sound_.size(); }

 private:
  static void Fill(void* self, uint8_t* stream, int bytes);
  // What is heard: `base` bytes were heard at `since` (steady clock, ns), and from there the sound
  // runs at 176,400 bytes a second up to `limit`, the end of what the device has been handed.
  struct Heard {
    size_t base = 0, limit = 0;
    int64_t since = 0;
  };
  void SetHeard(size_t base, size_t limit);

  mp3_Sound sound_;
  size_t played_ = 0;    // bytes of sound_ handed to the device (the audio thread's, under its lock)
  Heard heard_;          // written by the audio thread and by Seek, under heardLock_
  struct Smoothed {
    bool valid = false;
    double position = 0;  // bytes, at the last reading
    int64_t at = 0;       // steady clock, ns
  };
  Smoothed smoothed_;     // the show's thread only
  std::mutex heardLock_;
  bool playing_ = false;
  uint32_t device_ = 0;  // SDL_AudioDeviceID, 0 when none is open
  bool audioStarted_ = false;
};
