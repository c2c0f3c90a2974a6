// tarnu-music: composes the show's music, renders it and writes it as an MP3.
//   tarnu-music OUT.mp3 --show SHOW [--wav OUT.wav] [--parts] [--solo VOICE]
// The piece is cut where the show file SHOW (demo/tarnu.show) switches scenes, flashes and bursts.
// --wav also writes the rendered samples as 16-bit PCM; --parts lists the parts of the piece with
// their marks and tempi; --solo keeps only one voice ("kick", "pad", ...) and prints its level
// before mastering, for balancing the mix.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/music/dsp.h"
#include "tools/music/encode.h"
#include "tools/music/render.h"
#include "tools/music/score.h"

namespace {

// The constant bit rate handed to mp3_Encode.
constexpr int kKilobits = 192;

bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(data, 1, size, file) == size;
  // A write can fail only when the file is closed and buffered bytes are flushed, so fclose's
  // result counts as much as fwrite's.
  return std::fclose(file) == 0 && written;
}

void PutLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out += char(value >> (8 * i) & 0xff);
}

bool WriteWav(const std::string& path, const Track& track) {
  std::string out = "RIFF";
  // Four bytes a frame: two channels of 16 bits each.
  auto data = uint32_t(track.frames() * 4);
  // The RIFF size counts everything after this field: 36 bytes for "WAVE", the fmt chunk and the
  // data header, then the samples.
  PutLittle(out, 36 + data, 4);
  out += "WAVEfmt ";
  PutLittle(out, 16, 4);
  // PCM (format 1), 2 channels, the rate, bytes a second (rate x 4), block size 4.
  PutLittle(out, 1, 2);
  PutLittle(out, 2, 2);
  PutLittle(out, dsp_Rate, 4);
  PutLittle(out, dsp_Rate * 4, 4);
  PutLittle(out, 4, 2);
  PutLittle(out, 16, 2);  // bits per sample
  out += "data";
  PutLittle(out, data, 4);
  for (size_t i = 0; i < track.frames(); i++) {
    // Scaled, then rounded with halves away from zero: -0.5 gives -16383.5, then -16384, whose low
    // two bytes go out as 00 C0.
    PutLittle(out, uint32_t(int16_t(std::lround(track.left[i] * 32767))), 2);
    PutLittle(out, uint32_t(int16_t(std::lround(track.right[i] * 32767))), 2);
  }
  return WriteFile(path, out.data(), out.size());
}

void ListParts(const Score& score) {
  std::printf("%-14s %9s %9s %6s %7s\n", "part", "start s", "end s", "beats", "bpm");
  for (const Part& part : score.parts)
    std::printf("%-14.*s %9.3f %9.3f %6d %7.2f\n", int(part.name.size()), part.name.data(), part.start, part.end,
                part.beats, part.Bpm());
  std::printf("%zu notes, %zu in the tape stop, %.1f s\n", score.notes.size(), score.stopped.size(), score.length);
}

int Usage() {
  std::fprintf(stderr, "usage: tarnu-music OUT.mp3 --show SHOW [--wav OUT.wav] [--parts] [--solo VOICE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mp3Path, wavPath, showPath;
  std::string solo;
  bool parts = false;
  for (int i = 1; i < argc; i++) {
    // An option that needs a value but comes last falls through to the dash test below and gets
    // the usage message.
    if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc) wavPath = argv[++i];
    else if (std::strcmp(argv[i], "--show") == 0 && i + 1 < argc) showPath = argv[++i];
    else if (std::strcmp(argv[i], "--parts") == 0) parts = true;
    else if (std::strcmp(argv[i], "--solo") == 0 && i + 1 < argc) solo = argv[++i];
    else if (argv[i][0] == '-' || !mp3Path.empty()) return Usage();
    else mp3Path = argv[i];
  }
  if (mp3Path.empty() || showPath.empty()) return Usage();
  shw_Show show;
  std::vector<shw_Problem> problems;
  score_Marks marks;
  std::string unfit;
  if (!shw_Load(showPath, show, problems)) {
    for (const shw_Problem& problem : problems) std::fprintf(stderr, "%s\n", shw_Format(showPath, problem).c_str());
    return 1;
  }
  // Both show failures exit with status 1; usage errors exit with 2.
  if (!score_ReadMarks(show, marks, unfit)) {
    std::fprintf(stderr, "tarnu-music: %s: %s\n", showPath.c_str(), unfit.c_str());
    return 1;
  }

  // The clock covers composing, rendering and mastering; the encode time is read at the end as
  // seconds() - rendered.
  auto started = std::chrono::steady_clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
  Score score = score_Compose(marks);
  if (parts) ListParts(score);
  // A solo drops every note of the other voices by name, from both the notes and the tape stop,
  // before rendering.
  if (!solo.empty()) {
    auto other = [&](const Note& note) { return voice_Name(note.voice) != solo; };
    std::erase_if(score.notes, other);
    std::erase_if(score.stopped, other);
  }
  Track track = render_Mix(score);
  // The 1e-12 keeps log10 finite for silence: an RMS of 0 reads as -240 dB.
  if (!solo.empty()) std::printf("%s: %.1f dB RMS before mastering\n", solo.c_str(), 20 * std::log10(render_Rms(track) + 1e-12));
  render_Master(track);
  double rendered = seconds();
  std::string error;
  std::vector<unsigned char> mp3 = mp3_Encode(track, kKilobits, error);
  // mp3_Encode signals failure by an empty result, with the reason in error.
  if (mp3.empty()) {
    std::fprintf(stderr, "tarnu-music: %s\n", error.c_str());
    return 1;
  }
  // The MP3 is written first, so a failing WAV still exits with 1 and leaves the MP3 on disk.
  if (!WriteFile(mp3Path, mp3.data(), mp3.size())) {
    std::fprintf(stderr, "tarnu-music: can't write '%s'\n", mp3Path.c_str());
    return 1;
  }
  if (!wavPath.empty() && !WriteWav(wavPath, track)) {
    std::fprintf(stderr, "tarnu-music: can't write '%s'\n", wavPath.c_str());
    return 1;
  }
  std::printf("tarnu-music: %s, %.1f s of music (rendered in %.1f s, encoded in %.1f s)\n", mp3Path.c_str(),
              double(track.frames()) / dsp_Rate, rendered, seconds() - rendered);
  return 0;
}
