// libFuzzer target for tarnu check: the input is a byte that chooses a section of the show
// (fuzz_ChooseSection), then a whole "tarnu.plg". That section is checked over a small fixed
// archive: the compiler's units and their lines, statements and parameters, expression scans,
// reachability, and its build when it shows no error. Every finding must point into the script (a
// line it has, a column within it). Picture scripts have a budget of steps, as in the picture
// target. Crashes, hangs, leaks and undefined behaviour are findings of the fuzzer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/check.h"
#include "app/runner.h"
#include "fuzz/fuzz_support.h"
#include "picture/parser.h"
#include "platform/clock.h"

namespace {

// The number of lines of the script, counting a last line without its line feed.
int32_t Lines(const uint8_t* data, size_t size) {
  int32_t lines = 0;
  for (size_t i = 0; i < size; i++) lines += data[i] == '\n';
  return lines + (size > 0 && data[size - 1] != '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool bounded = (mg_SetStepLimit(20000), true);
  (void)bounded;
  static const MemoryFile archive(fuzz_SmallArchive());
  static const std::string archivePath = archive.path();
  if (size == 0) return 0;
  const uint8_t* text = data + 1;
  size_t length = size - 1;
  MemoryFile script(text, length);
  if (!script.ok()) return 0;
  std::string path = script.path();
  int32_t lines = Lines(text, length);
  for (const chk_Diagnostic& found : chk_Check(path, archivePath, {fuzz_ChooseSection(data[0], path.c_str())})) {
    if (found.line < 0 || found.line > lines || found.column < 0) std::abort();
    if (found.caretAt > int32_t(found.source.size())) std::abort();
    (void)chk_Format(found);
  }
  return 0;
}
