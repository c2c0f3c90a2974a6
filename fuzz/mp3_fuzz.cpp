// libFuzzer target for the music's own path: the input is a whole "tarnu.mp3". It is read and
// decoded as the player loads it (libmpg123 itself is fuzzed by its own project), then handed out
// in device buffers of the sizes the input's last bytes choose, while the position is counted: it
// must only grow, stay a whole number of stereo frames while the sound lasts, and end at the
// sound's length.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/mp3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  if (!file.ok()) return 0;
  mp3_Sound sound;
  if (mp3_Decode(file.path().c_str(), sound)) return 0;
  if (sound.empty() || sound.size() % 4 != 0) std::abort();
  static std::vector<uint8_t> buffer(4096 * 4);  // the largest device buffer the input can choose
  size_t played = 0;
  for (size_t step = 0; played < sound.size(); step++) {
    size_t bytes = 4 * (1 + (size > 0 ? data[size - 1 - step % size] : 0) % 4096);
    size_t next = mp3_Fill(sound, played, buffer.data(), bytes);
    if (next < played || next > sound.size() || next % 4 != 0) std::abort();
    played = next;
  }
  if (mp3_Fill(sound, played, buffer.data(), 64) != sound.size()) std::abort();
  return 0;
}
