// Test helpers: scratch directories, fixture files and archives, and running the tarnu binary.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path Write(const std::string& name, const std::string& contents) const;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The bytes of an archive holding the given (name, data) entries in that order.
std::string MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries);

struct RunResult {
  int status;
  std::string output;  // standard output and standard error, interleaved
};

// Runs the tarnu binary with the given arguments in directory dir; environment holds env(1)
// arguments ("-u NAME", "NAME=VALUE") for its environment.
RunResult RunTarnu(const std::string& arguments, const std::filesystem::path& dir,
                   const std::string& environment = "");

// A command that refuses to go on: tarnu run with arguments prints output (one "tarnu: ..." line
// on standard error) and ends with status 1.
struct CommandRefusal {
  std::string arguments, output;
};

// Runs every refusal in dir: "" when each prints its output and ends with status 1, else one line
// for every refusal that does not.
std::string UnmetRefusals(const std::filesystem::path& dir, const std::vector<CommandRefusal>& refusals);

// Runs a statement in a child process that ends with a fatal error, reported as the program reports
// it; returns its status and standard output.
template <class Body>
RunResult RunInChild(Body body);

RunResult RunInChildImpl(void (*trampoline)(void*), void* context);

template <class Body>
RunResult RunInChild(Body body) {
  return RunInChildImpl([](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

// 768 bytes of 6-bit levels: entry i is (r, g, b) = (i % 64, (i + 1) % 64, (i + 2) % 64), entry 0
// being (first.r, first.g, first.b) when given.
std::string MakePalette(int red0 = 0, int green0 = 1, int blue0 = 2);

// A script whose eleven show sections each hold body (the same lines in every section).
std::string MakeShowScript(const std::string& body);

// A show directory: tarnu.plg from script and tarnu.dat holding "p.pal" (MakePalette()) and extra.
void WriteShow(const TempDir& dir, const std::string& script,
               const std::vector<std::pair<std::string, std::string>>& extra = {});

// An MP3 file (libmp3lame, 64 kbit/s, with the LAME tag that tells decoders the exact length) of a
// sine tone: seconds of sound at rate samples a second on 1 or 2 channels, both channels alike.
std::string MakeMp3(int rate, int channels, double seconds, double frequency = 440);
