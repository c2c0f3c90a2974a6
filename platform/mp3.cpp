#include "platform/mp3.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

constexpr long kRate = 44100;
constexpr int kChannels = 2;
constexpr uint16_t kDeviceFrames = 1024;  // about 23 ms a buffer
constexpr const char* kCantPlay = "Can't play the file";
constexpr const char* kCantInitialize = "Can't initialize device";
constexpr int kSdlFailure = -1;
constexpr size_t kBytesPerFrame = 4;  // 16-bit stereo
constexpr double kPull = 0.02;        // how far a reading of the position moves towards the device's

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct HandleCloser {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};
using Decoder = std::unique_ptr<mpg123_handle, HandleCloser>;

// A file's bytes, read whole, as libmpg123's input: the decoder reads a few bytes at a time (one
// byte at a time where it looks for the next frame header), which from memory costs no system call.
struct FileBytes {
  std::vector<uint8_t> bytes;
  off_t at = 0;
};

std::optional<FileBytes> ReadWhole(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return std::nullopt;
  constexpr size_t kPiece = 1 << 14;
  FileBytes whole;
  for (size_t got = kPiece; got == kPiece;) {
    size_t before = whole.bytes.size();
    whole.bytes.resize(before + kPiece);
    got = std::fread(whole.bytes.data() + before, 1, kPiece, file);
    whole.bytes.resize(before + got);
  }
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return whole;
}

// read() and lseek() on the bytes.
mpg123_ssize_t ReadBytes(void* handle, void* buffer, size_t count) {
  FileBytes& file = *static_cast<FileBytes*>(handle);
  if (size_t(file.at) >= file.bytes.size()) return 0;
  size_t got = std::min(count, file.bytes.size() - size_t(file.at));
  std::memcpy(buffer, file.bytes.data() + file.at, got);
  file.at += off_t(got);
  return mpg123_ssize_t(got);
}

off_t SeekBytes(void* handle, off_t offset, int whence) {
  FileBytes& file = *static_cast<FileBytes*>(handle);
  off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.at : whence == SEEK_END ? off_t(file.bytes.size()) : -1;
  if (base < 0 || offset < -base || offset > std::numeric_limits<off_t>::max() - base) return -1;
  return file.at = base + offset;
}

// Opens the decoder on the file's bytes from their start; without them (the file could not be
// read) on its path, so that the decoder reports its own error.
int Open(mpg123_handle* handle, const char* path, FileBytes* file) {
  if (!file) return mpg123_open(handle, path);
  file->at = 0;
  int result = mpg123_replace_reader_handle(handle, ReadBytes, SeekBytes, nullptr);
  return result == MPG123_OK ? mpg123_open_handle(handle, file) : result;
}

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

// Whether the frame count the header gives is one a file of length bytes could hold.
bool InfoFramePlausible(const char* path, FileBytes* file) {
  constexpr int64_t kSmallestFrame = 24;  // bytes: no MPEG audio frame is shorter
  std::error_code error;
  auto length = file ? file->bytes.size() : std::filesystem::file_size(path, error);
  if (error) return true;
  // libmpg123 reads the header itself, from whichever early frame it syncs on; its gapless
  // handling is what stalls on a damaged count, so the probe runs without it.
  int result = MPG123_OK;
  Decoder handle(mpg123_new(nullptr, &result));
  if (!handle || RestrictOutput(handle.get()) != MPG123_OK ||
      mpg123_param(handle.get(), MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0) != MPG123_OK ||
      Open(handle.get(), path, file) != MPG123_OK)
    return true;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK) return true;
  int64_t frames = mpg123_framelength(handle.get());
  return frames <= int64_t(length) / kSmallestFrame + 1;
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

// A RIFF file of the WAVE form ("RIFF", its size, "WAVE").
bool IsWave(const char* path) {
  char header[12] = {};
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  size_t got = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  return got == sizeof header && std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0;
}

// SDL reads the WAVE file (PCM, float, IEEE, ADPCM and law encodings) and its audio stream
// converts it to 44100 Hz 16-bit stereo, as mpg123 does for MP3.
std::optional<mzx_Error> DecodeWave(const char* path, mp3_Sound& sound) {
  SDL_AudioSpec spec{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path, &spec, &samples, &length)) return mzx_Error{kSdlFailure, kCantPlay};
  std::unique_ptr<Uint8, void (*)(Uint8*)> held(samples, SDL_FreeWAV);
  std::unique_ptr<SDL_AudioStream, void (*)(SDL_AudioStream*)> stream(
      SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_S16SYS, kChannels, int(kRate)),
      SDL_FreeAudioStream);
  // The resampler holds back the last few hundred frames until more sound follows: a tenth of a
  // second of silence pushes them out, and the sound is cut to the length the rates give.
  size_t frameBytes = size_t(SDL_AUDIO_BITSIZE(spec.format) / 8) * std::max<size_t>(spec.channels, 1);
  std::vector<Uint8> silence(frameBytes * size_t(spec.freq / 10 + 1), spec.silence);
  if (!stream || spec.freq <= 0 || SDL_AudioStreamPut(stream.get(), samples, int(length)) != 0 ||
      SDL_AudioStreamPut(stream.get(), silence.data(), int(silence.size())) != 0 ||
      SDL_AudioStreamFlush(stream.get()) != 0)
    return mzx_Error{kSdlFailure, kCantPlay};
  std::vector<uint8_t> piece(1 << 16);
  for (int got; (got = SDL_AudioStreamGet(stream.get(), piece.data(), int(piece.size()))) > 0;)
    sound.insert(sound.end(), piece.begin(), piece.begin() + got);
  auto frames = std::llround(double(length / frameBytes) * double(kRate) / spec.freq);
  sound.resize(std::min(sound.size(), size_t(frames) * kBytesPerFrame));
  if (sound.empty()) return mzx_Error{kSdlFailure, kCantPlay};
  return std::nullopt;
}

}  // namespace

bool mp3_InfoFramePlausible(const char* path) {
  std::optional<FileBytes> file = ReadWhole(path);
  return InfoFramePlausible(path, file ? &*file : nullptr);
}

std::optional<mzx_Error> mp3_Decode(const char* path, mp3_Sound& sound) {
  sound.clear();
  if (IsWave(path)) {
    std::optional<mzx_Error> error = DecodeWave(path, sound);
    if (error) sound.clear();
    return error;
  }
  int result = mpg123_init();  // a no-op since mpg123 1.27, needed before
  if (result != MPG123_OK) return CantPlay(nullptr, result);
  std::optional<FileBytes> whole = ReadWhole(path);  // outlives the handle that reads it
  FileBytes* file = whole ? &*whole : nullptr;
  Decoder handle(mpg123_new(nullptr, &result));
  if (!handle) return CantPlay(nullptr, result);
  result = RestrictOutput(handle.get());
  if (result == MPG123_OK && !InfoFramePlausible(path, file))
    result = mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_IGNORE_INFOFRAME, 0);
  if (result != MPG123_OK) return CantPlay(handle.get(), result);
  result = Open(handle.get(), path, file);
  if (result != MPG123_OK) return CantPlay(handle.get(), result);
  std::optional<mzx_Error> error = DecodeAll(handle.get(), sound);
  if (error) sound.clear();
  return error;
}

std::optional<size_t> mp3_Length(const char* path) {
  mp3_Sound sound;
  if (IsWave(path)) return mp3_Decode(path, sound) ? std::nullopt : std::optional<size_t>(sound.size());
  std::optional<FileBytes> whole = ReadWhole(path);
  FileBytes* file = whole ? &*whole : nullptr;
  int result = MPG123_OK;
  Decoder handle(mpg123_new(nullptr, &result));
  if (!handle || RestrictOutput(handle.get()) != MPG123_OK) return std::nullopt;
  if (!InfoFramePlausible(path, file) && mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_IGNORE_INFOFRAME, 0) != MPG123_OK)
    return std::nullopt;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (Open(handle.get(), path, file) != MPG123_OK || mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK ||
      mpg123_scan(handle.get()) != MPG123_OK)
    return std::nullopt;
  off_t samples = mpg123_length(handle.get());  // at the output's rate
  if (samples <= 0) return std::nullopt;
  return size_t(samples) * kBytesPerFrame;
}

Mp3Music::~Mp3Music() { Free(); }

size_t mp3_Fill(const mp3_Sound& sound, size_t played, uint8_t* stream, size_t bytes) {
  size_t from = std::min(played, sound.size());
  size_t count = std::min(bytes, sound.size() - from);
  std::memcpy(stream, sound.data() + from, count);
  std::memset(stream + count, 0, bytes - count);
  return from + count;
}

// The audio thread asks for the next buffer when the device begins to play the one before it: what
// was handed out before this call is being heard now.
void Mp3Music::Fill(void* self, uint8_t* stream, int bytes) {
  auto& music = *static_cast<Mp3Music*>(self);
  size_t before = music.played_;
  music.played_ = mp3_Fill(music.sound_, before, stream, size_t(std::max(bytes, 0)));
  music.SetHeard(before, music.played_);
}

void Mp3Music::SetHeard(size_t base, size_t limit) {
  std::lock_guard<std::mutex> hold(heardLock_);
  heard_ = {base, limit, SteadyNanoseconds()};
}

std::optional<mzx_Error> Mp3Music::Load(const char* path) {
  Free();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return mzx_Error{kSdlFailure, kCantInitialize, true};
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
  if (device_ == 0) return mzx_Error{kSdlFailure, kCantInitialize, true};
  return mp3_Decode(path, sound_);
}

void Mp3Music::Play() { Seek(0, true); }

void Mp3Music::Seek(int32_t position, bool playing) {
  if (!device_) return;
  SDL_LockAudioDevice(device_);
  played_ = std::min(size_t(std::max(position, 0)) / kBytesPerFrame * kBytesPerFrame, sound_.size());
  SetHeard(played_, played_);  // held there until the device asks for the next buffer
  SDL_UnlockAudioDevice(device_);
  smoothed_ = {};
  playing_ = playing;
  SDL_PauseAudioDevice(device_, playing ? 0 : 1);
}

std::optional<int32_t> Mp3Music::Length() {
  if (sound_.empty()) return std::nullopt;
  return int32_t(std::min<size_t>(sound_.size(), INT32_MAX & ~size_t(3)));
}

void Mp3Music::Pause(bool paused) {
  if (!device_ || !playing_) return;
  if (paused) {
    SDL_PauseAudioDevice(device_, 1);
    int32_t heard = Position();
    SetHeard(size_t(heard), size_t(heard));
    smoothed_ = {};
  } else {
    Seek(Position(), true);  // what was queued but not heard is played again
  }
}

// What the device says it has played moves in jumps: its requests come when the scheduler lets the
// audio thread run, early or late by milliseconds. The position the show sees runs on the clock
// instead and is pulled a fiftieth of the way towards the device's at every reading, so it follows
// the sound without the jitter; it never goes back and never passes what has been handed out.
int32_t Mp3Music::Position() {
  Heard heard;
  {
    std::lock_guard<std::mutex> hold(heardLock_);
    heard = heard_;
  }
  int64_t now = SteadyNanoseconds();
  constexpr double kBytesPerNanosecond = double(kRate * kBytesPerFrame) * 1e-9;
  double device = std::min(double(heard.limit), double(heard.base) + double(std::max<int64_t>(now - heard.since, 0)) * kBytesPerNanosecond);
  double position = device;
  if (smoothed_.valid) {
    double predicted = smoothed_.position + double(now - smoothed_.at) * kBytesPerNanosecond;
    position = predicted + (device - predicted) * kPull;
    position = std::clamp(position, smoothed_.position, double(heard.limit));
  }
  smoothed_ = {true, position, now};
  auto bytes = size_t(position);
  bytes -= bytes % kBytesPerFrame;
  return int32_t(std::min(bytes, size_t(std::numeric_limits<int32_t>::max())));
}

void Mp3Music::Free() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioStarted_ = false;
  sound_.clear();
  sound_.shrink_to_fit();
  played_ = 0;
  heard_ = {};
  smoothed_ = {};
  playing_ = false;
}
