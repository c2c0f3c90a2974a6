/*
 * Implements the helpers the tests share: scratch directories made with mkdtemp and removed
 * recursively, fixture bytes (archives, palettes, show scripts, MP3 tones), and two ways to run
 * code. RunTarnu starts the binary through a shell pipe with its standard error merged into the
 * output. RunInChildImpl forks the test process itself and turns a FatalError into the child's
 * exit status. WriteShow builds a show folder from MakePalette, MakeArchive and TempDir::Write.
 * The type words are set during static initialisation, before any test runs.
 */
#include "tests/support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <memory>

#include <lame/lame.h>

#include "core/factory.h"
#include "platform/fatal.h"
#include "plugins/registry.h"

namespace {

// Every test program builds graphs with the full set of type words, as the tarnu program does.
const bool typesInstalled = (plg_SetTypes(reg_Types()), true);

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnu-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer in place, so afterwards pattern names the new
  // directory; if it fails, the test program aborts.
  if (!mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(const std::string& name, const std::string& contents) const {
  std::filesystem::path file = path_ / name;
  // Creates any folders named in name, so a name such as "sub/file" works.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << contents;
  return file;
}

namespace {

void AppendLittle32(std::string& bytes, uint32_t value) {
  // Least significant byte first: 0x01020304 appends 04 03 02 01.
  for (int i = 0; i < 4; i++) bytes += char(value >> (8 * i) & 0xff);
}

std::string ReadAll(int fd) {
  std::string text;
  std::array<char, 4096> buffer;
  ssize_t got;
  while ((got = read(fd, buffer.data(), buffer.size())) > 0) text.append(buffer.data(), size_t(got));
  return text;
}

}  // namespace

std::string MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string bytes;
  AppendLittle32(bytes, uint32_t(entries.size()));
  // The header is a 4-byte count, then for each entry a 4-byte offset and a 20-byte name, so data
  // starts at 4 + 24n. With entries of 768 and 10 bytes, the offsets are 52 and 820.
  uint32_t offset = uint32_t(4 + 24 * entries.size());
  for (const auto& [name, data] : entries) {
    AppendLittle32(bytes, offset);
    std::string field = name;
    // Names longer than 20 bytes are cut; shorter ones are padded with zeros.
    field.resize(20, '\0');
    bytes += field;
    offset += uint32_t(data.size());
  }
  for (const auto& entry : entries) bytes += entry.second;
  return bytes;
}

RunResult RunTarnu(const std::string& arguments, const std::filesystem::path& dir, const std::string& environment) {
  std::string command = "cd '" + dir.string() + "' && env " + environment + " '" TARNU_BINARY "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  std::string output = ReadAll(fileno(pipe));
  int status = pclose(pipe);
  // A process ended by a signal reports -1 instead of a status.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string UnmetRefusals(const std::filesystem::path& dir, const std::vector<CommandRefusal>& refusals) {
  std::string unmet;
  for (const CommandRefusal& refusal : refusals) {
    RunResult result = RunTarnu(refusal.arguments, dir);
    // A refusal counts as met only with status 1 and output that matches exactly.
    if (result.status != 1 || result.output != refusal.output)
      unmet += "tarnu " + refusal.arguments + ": status " + std::to_string(result.status) + ", printed '" +
               result.output + "' instead of '" + refusal.output + "'\n";
  }
  return unmet;
}

RunResult RunInChildImpl(void (*trampoline)(void*), void* context) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, "pipe failed"};
  // Flushing before fork keeps buffered output from being written twice, once by each process.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    int status = 100;  // the body was expected to end with a fatal error
    try {
      trampoline(context);
    } catch (const FatalError& error) {
      // The status ftl_Report returns becomes the child's exit status.
      status = ftl_Report(error);
    }
    std::fflush(stdout);
    // _exit skips the atexit handlers and static destructors inherited from the test process;
    // stdout was flushed just before so its output still reaches the pipe.
    _exit(status);
  }
  // The parent must close its write end, or the read below would never see end of file.
  close(fds[1]);
  // Reading everything before waitpid keeps the child from blocking on a full pipe.
  std::string output = ReadAll(fds[0]);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string MakePalette(int red0, int green0, int blue0) {
  std::string palette;
  for (int i = 0; i < 256; i++) {
    // Every level stays within 0..63; for example, entry 255 is (63, 0, 1).
    palette += char(i % 64);
    palette += char((i + 1) % 64);
    palette += char((i + 2) % 64);
  }
  palette[0] = char(red0), palette[1] = char(green0), palette[2] = char(blue0);
  return palette;
}

std::string MakeShowScript(const std::string& body) {
  std::string script;
  for (const char* section : {"kolmar.plg", "intro.plg", "vlak.plg", "horal.plg", "panaca.plg", "vlek.plg",
                              "baletky.plg", "sachta.plg", "vytah.plg", "kino.plg", "outtro.plg"})
    script += std::string(section) + "\n" + body + "}\n";
  return script;
}

void WriteShow(const TempDir& dir, const std::string& script,
               const std::vector<std::pair<std::string, std::string>>& extra) {
  // p.pal is always the first archive entry, ahead of extra.
  std::vector<std::pair<std::string, std::string>> entries = {{"p.pal", MakePalette()}};
  entries.insert(entries.end(), extra.begin(), extra.end());
  dir.Write("tarnu.dat", MakeArchive(entries));
  dir.Write("tarnu.plg", script);
}

std::string MakeMp3(int rate, int channels, double seconds, double frequency) {
  std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
  lame_set_in_samplerate(lame.get(), rate);
  lame_set_out_samplerate(lame.get(), rate);
  lame_set_num_channels(lame.get(), channels);
  lame_set_mode(lame.get(), channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame.get(), 64);
  lame_set_bWriteVbrTag(lame.get(), 1);
  if (lame_init_params(lame.get()) < 0) std::abort();

  // 0.5 seconds at 44100 Hz gives 22050 frames.
  auto frames = size_t(std::lround(seconds * rate));
  std::vector<int16_t> tone(frames);
  for (size_t i = 0; i < frames; i++)
    tone[i] = int16_t(std::lround(12000 * std::sin(2 * M_PI * frequency * double(i) / rate)));
  std::vector<unsigned char> mp3(frames * 5 / 4 + 7200 + 16384);
  // The same tone feeds both the left and right inputs.
  int size = lame_encode_buffer(lame.get(), tone.data(), tone.data(), int(frames), mp3.data(), int(mp3.size()));
  if (size < 0) std::abort();
  int tail = lame_encode_flush(lame.get(), mp3.data() + size, int(mp3.size()) - size);
  if (tail < 0) std::abort();
  std::string file(reinterpret_cast<const char*>(mp3.data()), size_t(size + tail));
  // The first frame was left for the tag, which knows the frame count and padding only now.
  std::vector<unsigned char> tag(4096);
  size_t tagSize = lame_get_lametag_frame(lame.get(), tag.data(), tag.size());
  if (tagSize > file.size()) std::abort();
  // The tag frame overwrites the start of the stream in place.
  file.replace(0, tagSize, reinterpret_cast<const char*>(tag.data()), tagSize);
  return file;
}
