// Replays a fuzz target's inputs without libFuzzer: every file named on the command line, or found
// (sorted) in a folder named there, goes once through the target's LLVMFuzzerTestOneInput. The
// test command builds one replayer a target in the sanitizer build and runs it over the target's
// seed folder, which holds every past finding, so that a finding that comes back fails at once.
// Prints the number of inputs replayed; a crash, a leak or undefined behaviour ends the process
// as it would end the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> Inputs(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; i++) {
    std::filesystem::path named(argv[i]);
    if (!std::filesystem::is_directory(named)) {
      inputs.push_back(named);
      continue;
    }
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(named))
      if (entry.is_regular_file()) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  int replayed = 0;
  for (const std::filesystem::path& input : Inputs(argc, argv)) {
    std::ifstream file(input, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "replay: can't read '%s'\n", input.c_str());
      return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    replayed++;
  }
  std::printf("%s: %d inputs replayed\n", argc > 0 ? std::filesystem::path(argv[0]).filename().c_str() : "replay",
              replayed);
  return 0;
}
