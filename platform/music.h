// Music playback: loads "tarnu.mp3" without starting it, starts it when the show asks, and reports
// how far it has played in bytes of decoded 16-bit stereo sound at 44100 Hz (176,400 bytes a
// second), the unit of the show's timeline. The player is a MusicBackend installed by the program.
// A failure to load is the FatalError "Error(%d): %s" with the player's code and status 1, raised
// before anything is shown; its detail names the file and suggests playing without sound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

inline constexpr const char* mzx_MusicFile = "tarnu.mp3";
inline constexpr int32_t mzx_BytesPerSecond = 176400;  // 44100 Hz, two channels of 16 bits

struct mzx_Error {
  int code;
  std::string text;            // "Can't initialize device" or "Can't play the file"
  bool deviceFailed = false;   // no audio device opened (the first text)
};

class MusicBackend {
 public:
  virtual ~MusicBackend() = default;
  virtual std::optional<mzx_Error> Load(const char* path) = 0;
  virtual void Play() = 0;
  virtual int32_t Position() = 0;  // bytes of decoded sound heard so far
  virtual void Free() = 0;
  // Moves to a position (bytes, a whole number of stereo frames), sounding from there when playing,
  // silent and at position 0 ... as before Play otherwise; and holds or resumes the sound.
  virtual void Seek(int32_t position, bool playing) = 0;
  virtual void Pause(bool paused) = 0;
  // The loaded music's length in bytes, when the player knows it.
  virtual std::optional<int32_t> Length() { return std::nullopt; }
};

// The silent player: needs no file; from Play on its position follows the scene clock's tim_Now()
// at 44.1 stereo samples per millisecond, 4 * floor((now - play) * 44.1) bytes, 0 before.
class VirtualMusic : public MusicBackend {
 public:
  std::optional<mzx_Error> Load(const char*) override;
  void Play() override;
  int32_t Position() override;
  void Free() override;
  void Seek(int32_t position, bool playing) override;
  void Pause(bool) override {}  // it follows the clock, which the caller holds

 private:
  bool playing_ = false;
  double playMs_ = 0;
};

// Installs the player (not owned); nullptr restores the built-in VirtualMusic.
void mzx_SetBackend(MusicBackend* backend);

int mzx_LoadMP3(const char* path);  // prints " -> mzx_LoadMP3(path);"
int mzx_Play();
int32_t mzx_GetPosition();
int mzx_Free();
// For a player that seeks and pauses: see MusicBackend.
void mzx_Seek(int32_t position, bool playing);
void mzx_Pause(bool paused);
// The music's length in bytes of decoded sound: the player's, or, from a player that does not
// read the file (the silent one), the file decoded to measure it; none when it can't be read.
std::optional<int32_t> mzx_Length(const char* path);
