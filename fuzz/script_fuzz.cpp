// libFuzzer target for the script compiler and the factory: the input is a byte that chooses a
// section of the show (fuzz_ChooseSection), then a whole "tarnu.plg". That section is compiled, its
// "output" built and asked for its prepare request and two frames on the virtual clock, over a
// small fixed archive. Picture scripts in it have a budget of steps, as in the picture target, so
// that one that never ends stops with the budget's error. Build and request errors are normal
// outcomes; crashes, hangs, leaks and undefined behaviour are findings.
#include <cstdint>
#include <memory>
#include <string>

#include "app/runner.h"
#include "core/factory.h"
#include "core/plugin.h"
#include "core/script.h"
#include "fuzz/fuzz_support.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "picture/parser.h"
#include "platform/fatal.h"
#include "plugins/registry.h"

namespace {

constexpr int64_t kPictureSteps = 20000;

void Setup() {
  plg_SetTypes(reg_Types());
  mg_SetStepLimit(kPictureSteps);
  tim_UseVirtualClock();
  static const MemoryFile archive(fuzz_SmallArchive());
  dat_InitFileSystem(archive.path().c_str(), true);
}

void RunSection(std::string_view name, const char* scriptPath) {
  tim_SetVirtual(0);
  tim_StartScene(0);
  std::unique_ptr<Definition> list = plg_Compile(name, nullptr, scriptPath);
  if (!list) return;
  plg_SetSection(list.get());
  PlugIn* root = plg_Get(list.get(), "output");
  root->RequestStream(0, 0);
  for (double ms : {0.0, 40.0}) {
    tim_SetVirtual(ms);
    root->RequestStream(run_ShowRequest, run_ShowRequest);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Setup(), true);
  (void)ready;
  if (size == 0) return 0;
  MemoryFile script(data + 1, size - 1);
  if (!script.ok()) return 0;
  std::string path = script.path();
  try {
    RunSection(fuzz_ChooseSection(data[0], path.c_str()), path.c_str());
  } catch (const FatalError&) {
  }
  return 0;
}
