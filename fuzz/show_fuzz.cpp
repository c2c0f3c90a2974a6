// libFuzzer target for the show file: the input is a whole "tarnu.show". It is read; when it
// reads clean, its running order is compiled (the music 10 s long where the file gives no end) and
// run from the start on a virtual clock to its end, in at most 5,000 frames, every scene there.
// A read must never accept a show whose order does not end, and the order must keep its scene
// indices in range.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/timeline.h"
#include "platform/clock.h"
#include "platform/show_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  shw_Show show;
  std::vector<shw_Problem> problems;
  bool ok = shw_Parse(text, show, problems);
  for (const shw_Problem& problem : problems)
    if (problem.line < 0 || shw_Format("tarnu.show", problem).empty()) std::abort();
  if (!ok) return 0;
  if (show.scenes.empty()) std::abort();
  constexpr int32_t kMusicEnd = 10 * 176400;
  tml_Order order = tml_Compile(show, kMusicEnd);
  for (const tml_Rule& rule : order.rules)
    if (rule.scene < 0 || size_t(rule.scene) >= order.scenes.size()) std::abort();
  // A frame step that reaches the show's end within 5,000 frames.
  constexpr double kFrames = 5000;
  double lengthMs = (double(order.leadIn) + double(order.end) / 176400) * 1000;
  double stepMs = std::max(40.0, lengthMs / kFrames * 1.01 + 1);
  tml_State end = tml_Run(order, 1e12, stepMs, [&](const tml_State& state) { return state.now > lengthMs + 4 * stepMs; });
  if (!end.ended) std::abort();
  if (end.timeline.current < 0 || size_t(end.timeline.current) >= order.scenes.size()) std::abort();
  return 0;
}
