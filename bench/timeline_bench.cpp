// The running order's step, as the frame loop makes it once a frame: a show file of 64 scenes and
// 200 speed changes and fades, read once, then stepped frame by frame at 60 frames a second
// through the whole show, and back to its start whenever it ends. Also what reading that show file
// costs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/timeline.h"
#include "platform/clock.h"
#include "platform/show_file.h"

namespace {

// 64 scenes six seconds apart; between them 200 events, most of them speed changes, every tenth a
// fade.
std::string BigShowFile() {
  std::string text = "title big\nmusic none\ntempo 120\n";
  for (int i = 0; i < 64; i++) {
    text += "scene s" + std::to_string(i) + (i ? " at " + std::to_string(6 * i) : "") + "\n";
  }
  for (int e = 0; e < 200; e++) {
    double at = 0.5 + e * 1.9;
    text += (e % 10 == 9 ? "fade at " + std::to_string(at) + " over 1\n"
                         : "speed " + std::to_string(1 + e % 4) + " at " + std::to_string(at) + "\n");
  }
  return text + "end at 390\n";
}

// The order of that file (it gives its own end).
tml_Order BigOrder() {
  shw_Show show;
  std::vector<shw_Problem> problems;
  shw_Parse(BigShowFile(), show, problems);
  return tml_Compile(show, 0);
}

void BM_TimelineStep(benchmark::State& state) {
  tml_Order order = BigOrder();
  Timeline timeline;
  float now = 0;
  double playMs = 0;
  auto observe = [&](const Timeline&, const tml_Event& event) {
    if (event.kind == tml_Event::Play) playMs = now;
  };
  auto everyScene = [](int) { return true; };
  tim_StartScene(0);
  for (auto _ : state) {
    now += 1000.0f / 60;
    int32_t position = timeline.playing ? tml_MusicPosition(now, playMs) : 0;
    if (!tml_Step(order, timeline, now, position, everyScene, observe)) {
      timeline = Timeline();
      now = 0;
      tim_StartScene(0);
    }
  }
  state.counters["rules"] = double(order.rules.size());
}
BENCHMARK(BM_TimelineStep);

void BM_ShowFileRead(benchmark::State& state) {
  std::string text = BigShowFile();
  for (auto _ : state) {
    shw_Show show;
    std::vector<shw_Problem> problems;
    benchmark::DoNotOptimize(shw_Parse(text, show, problems));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ShowFileRead);

}  // namespace
