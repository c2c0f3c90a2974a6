// libFuzzer target for the picture language: the input is a script body. It is compiled (which
// runs it once), then run for two frames on a small target and drawn, as a MetaGram would. Every
// run has a budget of steps (loop passes, picture nodes made and drawn), so that a loop that never
// ends, or a picture that doubles itself forty times, ends with the budget's error instead of
// being reported as a hang. The script's own errors are the language's; anything else -- a crash,
// a sanitizer report, an exception of another kind -- is a finding.
#include <cstdint>
#include <string_view>

#include "plugins/image/metagram.h"
#include "picture/parser.h"
#include "platform/bitmap.h"
#include "platform/fatal.h"

namespace {

constexpr int64_t kSteps = 20000;
constexpr int32_t kWidth = 48, kHeight = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t pixels[kWidth * kHeight] = {};
  Bitmap bitmap;
  bitmap.width = kWidth, bitmap.height = kHeight, bitmap.pixels = pixels;
  Program program;
  try {
    program.runtime->budget.steps = kSteps;
    mg_CompileText(program, std::string_view(reinterpret_cast<const char*>(data), size));
    for (int32_t colour : {64, -300}) {
      program.runtime->budget.steps = kSteps;
      mg_Reset(program.variables.get());
      mg_Run(program, colour, bitmap);
    }
  } catch (const FatalError&) {
  }
  return 0;
}
