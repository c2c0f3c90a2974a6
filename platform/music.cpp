#include "platform/music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/mp3.h"

namespace {

// Stereo 16-bit frames of 4 bytes at 44100 Hz: 44.1 frames a millisecond.
constexpr double kFramesPerMs = 44.1;
constexpr int32_t kBytesPerFrame = 4;

VirtualMusic builtIn;
MusicBackend* player = &builtIn;

}  // namespace

std::optional<mzx_Error> VirtualMusic::Load(const char*) {
  Free();
  return std::nullopt;
}

void VirtualMusic::Free() { playing_ = false; }

void VirtualMusic::Play() {
  playing_ = true;
  playMs_ = tim_Now();
}

void VirtualMusic::Seek(int32_t position, bool playing) {
  playing_ = playing;
  // The middle of the frame at `position`, so that the floor in Position gives it back.
  playMs_ = tim_Now() - (double(position / kBytesPerFrame) + 0.5) / kFramesPerMs;
}

int32_t VirtualMusic::Position() {
  if (!playing_) return 0;
  // A clock run past about 3.4 hours stays at the last position a 32-bit count holds.
  constexpr double kLastFrame = double(INT32_MAX / kBytesPerFrame);
  double frames = std::min(std::floor((tim_Now() - playMs_) * kFramesPerMs), kLastFrame);
  return kBytesPerFrame * static_cast<int32_t>(frames);
}

void mzx_SetBackend(MusicBackend* backend) { player = backend ? backend : &builtIn; }

int mzx_LoadMP3(const char* path) {
  std::printf(" -> mzx_LoadMP3(%s);\n", path);
  std::fflush(stdout);
  if (auto error = player->Load(path)) {
    player->Free();
    // The line stays as the engine has always printed it; the status is 1, a failure, so that
    // no script or CI that runs the show takes a show without music for one that played.
    std::string detail = error->deviceFailed
                             ? std::string("tarnu: no sound device to play the music '") + path + "' on"
                             : std::string("tarnu: can't play the music '") + path +
                                   "' (missing, unreadable, or neither MP3 nor WAV)";
    throw FatalError("Error(" + std::to_string(error->code) + "): " + error->text + "\n", 1, error->text)
        .WithDetail(detail + "; 'tarnu play --mute' plays the show without sound");
  }
  return 1;
}

std::optional<int32_t> mzx_Length(const char* path) {
  if (std::optional<int32_t> known = player->Length()) return known;
  mp3_Sound sound;
  if (mp3_Decode(path, sound) || sound.empty()) return std::nullopt;
  return int32_t(std::min<size_t>(sound.size(), INT32_MAX & ~size_t(3)));
}

int mzx_Play() {
  player->Play();
  return 1;
}

int32_t mzx_GetPosition() { return player->Position(); }

void mzx_Seek(int32_t position, bool playing) { player->Seek(position, playing); }

void mzx_Pause(bool paused) { player->Pause(paused); }

int mzx_Free() {
  player->Free();
  return 1;
}
