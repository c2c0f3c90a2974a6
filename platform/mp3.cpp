#include "platform/mp3.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr long kRate = 44100;
constexpr int kChannels = 2;
constexpr uint16_t kDeviceFrames = 1024;  // about 23 ms a buffer
constexpr const char* kCantPlay = "Can't play the file";
constexpr const char* kCantInitialize = "Can't initialize device";
constexpr int kSdlFailure = -1;

struct HandleCloser {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};
using Decoder = std::unique_ptr<mpg123_handle, HandleCloser>;

// mpg123's own code for the last failure of a handle, or the failing call's result.
mzx_Error CantPlay(mpg123_handle* handle, int result) {
  int code = handle ? mpg123_errcode(handle) : MPG123_OK;
  return {code != MPG123_OK ? code : result, kCantPlay};
}

// Only 44100 Hz 16-bit stereo is allowed out: mpg123 resamples other rates and doubles mono.
int RestrictOutput(mpg123_handle* handle) {
  int result = mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (result == MPG123_OK) result = mpg123_format_none(handle);
  if (result == MPG123_OK) result = mpg123_format(handle, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  return result;
}

std::optional<mzx_Error> DecodeAll(mpg123_handle* handle, mp3_Sound& sound) {
  long rate = 0;
  int channels = 0, encoding = 0;
  int result = mpg123_getformat(handle, &rate, &channels, &encoding);
  if (result != MPG123_OK) return CantPlay(handle, result);
  std::vector<uint8_t> chunk(mpg123_outblock(handle));
  for (;;) {
    size_t got = 0;
    result = mpg123_read(handle, chunk.data(), chunk.size(), &got);
    sound.insert(sound.end(), chunk.begin(), chunk.begin() + ptrdiff_t(got));
    if (result == MPG123_DONE) break;
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) return CantPlay(handle, result);
  }
  if (sound.empty()) return CantPlay(handle, MPG123_DONE);
  return std::nullopt;
}

}  // namespace

std::optional<mzx_Error> mp3_Decode(const char* path, mp3_Sound& sound) {
  sound.clear();
  int result = mpg123_init();  // a no-op since mpg123 1.27, needed before
  if (result != MPG123_OK) return CantPlay(nullptr, result);
  Decoder handle(mpg123_new(nullptr, &result));
  if (!handle) return CantPlay(nullptr, result);
  result = RestrictOutput(handle.get());
  if (result != MPG123_OK) return CantPlay(handle.get(), result);
  result = mpg123_open(handle.get(), path);
  if (result != MPG123_OK) return CantPlay(handle.get(), result);
  std::optional<mzx_Error> error = DecodeAll(handle.get(), sound);
  if (error) sound.clear();
  return error;
}

Mp3Music::~Mp3Music() { Free(); }

size_t mp3_Fill(const mp3_Sound& sound, size_t played, uint8_t* stream, size_t bytes) {
  size_t from = std::min(played, sound.size());
  size_t count = std::min(bytes, sound.size() - from);
  std::memcpy(stream, sound.data() + from, count);
  std::memset(stream + count, 0, bytes - count);
  return from + count;
}

void Mp3Music::Fill(void* self, uint8_t* stream, int bytes) {
  auto& music = *static_cast<Mp3Music*>(self);
  size_t played = mp3_Fill(music.sound_, music.played_.load(std::memory_order_relaxed), stream, size_t(std::max(bytes, 0)));
  music.played_.store(played, std::memory_order_release);
}

std::optional<mzx_Error> Mp3Music::Load(const char* path) {
  Free();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return mzx_Error{kSdlFailure, kCantInitialize};
  audioStarted_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = int(kRate);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kChannels;
  wanted.samples = kDeviceFrames;
  wanted.callback = Fill;
  wanted.userdata = this;
  // No changes allowed: SDL converts to what the device plays, so the callback counts our bytes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device_ == 0) return mzx_Error{kSdlFailure, kCantInitialize};
  return mp3_Decode(path, sound_);
}

void Mp3Music::Play() {
  if (device_) SDL_PauseAudioDevice(device_, 0);
}

int32_t Mp3Music::Position() {
  size_t played = played_.load(std::memory_order_acquire);
  return int32_t(std::min(played, size_t(std::numeric_limits<int32_t>::max())));
}

void Mp3Music::Free() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioStarted_ = false;
  sound_.clear();
  sound_.shrink_to_fit();
  played_ = 0;
}
