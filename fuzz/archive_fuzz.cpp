// libFuzzer target for the archive reader: the input is a whole archive file. Its directory is read
// (a broken archive is a build error, which is a normal outcome here), then every entry is opened
// by name and read to the end of the file.
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "platform/archive.h"
#include "platform/fatal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFile archive(data, size);
  if (!archive.ok()) return 0;
  try {
    dat_InitFileSystem(archive.path().c_str(), true);
  } catch (const FatalError&) {
    return 0;
  }
  char buffer[4096];
  for (const dat_Entry& entry : dat_Directory()) {
    dat_File file = dat_Open(entry.name);
    if (!file) continue;
    while (std::fread(buffer, 1, sizeof buffer, file.get()) == sizeof buffer) {
    }
  }
  return 0;
}
