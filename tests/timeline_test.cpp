// The conductor on a virtual clock and a music position set by the test: thresholds, the speed
// chains, the fade, the scene switches, Escape and the end of the show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/runner.h"
#include "platform/bitmap.h"
#include "platform/clock.h"
#include "core/plugin.h"
#include "core/timeline.h"
#include "platform/display.h"
#include "platform/music.h"

namespace {

class FakeMusic : public MusicBackend {
 public:
  std::optional<mzx_Error> Load(const char*) override { return std::nullopt; }
  void Play() override {}
  int32_t Position() override { return position; }
  void Free() override {}
  void Seek(int32_t, bool) override {}
  void Pause(bool) override {}
  int32_t position = 0;
};

class TimelineTest : public testing::Test {
 protected:
  void SetUp() override {
    tim_UseVirtualClock();
    tim_Base = 0;
    tim_Speed = 1;
    mzx_SetBackend(&music_);
  }
  void TearDown() override {
    mzx_SetBackend(nullptr);
    tim_UseRealClock();
  }
  // One pass at music position; returns whether the show goes on.
  bool Step(int32_t position) {
    // Hands tml_Step the virtual clock's time and the given position. A scene key counts as having
    // a root unless it appears in missing_. Each event is turned into its text form and collected.
    // The call returns false once the show has ended.
    return tml_Step(
        timeline_, tim_Now(), position, [this](char key) { return missing_.find(key) == std::string::npos; },
        [this](const Timeline&, const tml_Event& event) { events_.push_back(tml_Describe(event)); });
  }
  // Returns the events gathered so far and empties the list, so each check sees only what happened
  // since the previous take.
  std::vector<std::string> TakeEvents() { return std::exchange(events_, {}); }

  FakeMusic music_;
  Timeline timeline_;
  std::string missing_;  // scene keys without a root
  std::vector<std::string> events_;
};

// Scene '1' changes only when the clock strictly exceeds 15000 ms. At 15001 it emits "play" then
// "scene 2", and tim_Base moves to the switch time so that scene time restarts there.
TEST_F(TimelineTest, MusicStartsAfterFifteenSecondsOfSceneOne) {
  tim_SetVirtual(15000);
  EXPECT_TRUE(Step(999));  // not taken while scene '1' plays
  EXPECT_EQ(timeline_.position, 0);
  tim_SetVirtual(15001);
  EXPECT_TRUE(Step(0));
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"play", "scene 2"}));
  EXPECT_EQ(timeline_.current, '2');
  EXPECT_EQ(tim_Base, 15001.f);
}

// Speed multiplies clock time into scene time. At speed 2, a clock of 7501 ms gives 15002 ms of
// scene time, which is past 15000, so the switch comes at half the clock time.
TEST_F(TimelineTest, SpeedScalesTheWholeSceneTime) {
  tim_Speed = 2;
  tim_SetVirtual(7501);
  EXPECT_TRUE(Step(0));
  EXPECT_EQ(timeline_.current, '2');
}

// 5471096 leaves scene '2' in place and one more switches it, so a position has to exceed the
// rule's value, not just reach it.
TEST_F(TimelineTest, ThresholdsAreStrictlyGreater) {
  timeline_.current = '2';
  EXPECT_TRUE(Step(5471096));
  EXPECT_EQ(timeline_.current, '2');
  EXPECT_TRUE(Step(5471097));
  EXPECT_EQ(timeline_.current, '3');
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"scene 3"});
}

// One position past two speed rules of scene '4' fires both, in order, in a single step. flash
// then holds 2, so a second step at that position fires neither again.
TEST_F(TimelineTest, SeveralSpeedRulesOfOneChainFireInOnePass) {
  timeline_.current = '4';
  tim_Speed = 1;
  EXPECT_TRUE(Step(12347045));
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"speed 4", "speed 2"}));
  EXPECT_EQ(tim_Speed, 2.f);
  EXPECT_EQ(timeline_.flash, 2);
  EXPECT_TRUE(Step(12347045));
  EXPECT_TRUE(TakeEvents().empty());
}

// With flash already at 2, the burst rules fire 10, 2, 10 and speed stays at 10. The next scene
// switch resets speed to 1 and base to the clock time.
TEST_F(TimelineTest, BurstChainEndsAtTenUntilTheNextSwitch) {
  timeline_.current = '4';
  timeline_.flash = 2;
  EXPECT_TRUE(Step(15100021));
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"speed 10", "speed 2", "speed 10"}));
  EXPECT_EQ(tim_Speed, 10.f);
  tim_SetVirtual(1000);
  EXPECT_TRUE(Step(15350001));
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"scene 5"});
  EXPECT_EQ(tim_Speed, 1.f);
  EXPECT_EQ(tim_Base, 1000.f);
}

// Speed rules do not look at the scene shown: the rule fires while current is '6', and current
// stays '6'.
TEST_F(TimelineTest, SpeedRuleFiresWhileAnotherSceneIsShown) {
  timeline_.current = '6';
  timeline_.flash = 2;
  timeline_.burst = 3;
  EXPECT_TRUE(Step(24091001));
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"speed 4"});
  EXPECT_EQ(tim_Speed, 4.f);
  EXPECT_EQ(timeline_.current, '6');
}

TEST_F(TimelineTest, LaterSceneRuleOverridesEarlierOne) {
  // A position past both the '2' and the '3' thresholds asks for '3' only from scene '2'.
  timeline_.current = '3';
  EXPECT_TRUE(Step(9510001));
  EXPECT_EQ(timeline_.current, '4');
}

// When the next scene has no root, current stays put and the key waits in pending. Once the root
// is there, a step at a position that fires no rule still makes the switch.
TEST_F(TimelineTest, PendingSceneWaitsForItsRoot) {
  timeline_.current = '2';
  missing_ = "3";
  EXPECT_TRUE(Step(5471097));
  EXPECT_EQ(timeline_.current, '2');
  EXPECT_EQ(timeline_.pending, '3');
  missing_.clear();
  timeline_.current = '2';
  EXPECT_TRUE(Step(100));  // no rule fires: the pending key is retried
  EXPECT_EQ(timeline_.current, '3');
}

// Across the fade, every step keeps scene time within 0.1% of what it was just before the step,
// and scene time never drops. So the fade must move the base along with the speed. Later, at 30000
// ms, scene time is still positive.
TEST_F(TimelineTest, FadeKeepsSceneTimeContinuousAndSlowsToAStop) {
  timeline_.current = '9';
  timeline_.flash = 8;
  timeline_.burst = 6;
  tim_Base = 1000;
  tim_Speed = 2;
  float previous = 0;
  for (int ms = 20000; ms <= 24000; ms += 100) {
    tim_SetVirtual(ms);
    float before = tim_SceneTime();
    EXPECT_TRUE(Step(44129613));
    EXPECT_NEAR(tim_SceneTime(), before, 1e-3 * before) << "at " << ms << " ms";
    EXPECT_GE(tim_SceneTime(), previous);
    previous = tim_SceneTime();
  }
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"fade"});
  EXPECT_FLOAT_EQ(tim_Speed, 0.025f);  // the slowest factor reached before 0
  tim_SetVirtual(30000);
  EXPECT_TRUE(Step(44129613));
  EXPECT_GT(tim_SceneTime(), 0);
}

// The counters and position match the scene '9' fade, yet with scene '8' shown the fade does not
// start.
TEST_F(TimelineTest, FadeOnlyInSceneNine) {
  timeline_.current = '8';
  timeline_.flash = 8;
  timeline_.burst = 6;
  EXPECT_TRUE(Step(44129613));
  EXPECT_FALSE(timeline_.fadeStarted);
}

// 53710000 keeps the show going and 53710001 ends it, with a single "end" event.
TEST_F(TimelineTest, ShowEndsAfterTheLastPosition) {
  timeline_.current = 'T';
  timeline_.flash = 8;
  timeline_.burst = 6;
  EXPECT_TRUE(Step(53710000));
  EXPECT_FALSE(Step(53710001));
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"end"});
}

// A root that counts its show requests and presses a key after a number of them.
class CountingRoot : public Stream {
 public:
  CountingRoot() = default;
  // Only requests with a nonzero width are counted as shows. Every call returns nullptr.
  Bitmap* AnswerStream(int32_t width, int32_t) override {
    if (width != 0) shown++;
    return nullptr;
  }
  int shown = 0;
};

class KeyDisplay : public DisplayBackend {
 public:
  void Open(int32_t, int32_t) override {}
  void Close() override {}
  // Each call counts as a read. The escapeAt-th read returns Escape and every other read returns
  // 'x'.
  int ReadKey() override { return ++reads == escapeAt ? scr_Escape : 'x'; }
  void Present(const Bitmap&, const scr_Palette&) override {}
  int reads = 0;
  int escapeAt = 0;
};

// Escape comes on the third key read. The third frame is still shown and counted, so both
// root.shown and frames() are 3.
TEST_F(TimelineTest, EscapeEndsTheLoopAfterThatFrame) {
  KeyDisplay display;
  display.escapeAt = 3;
  // The fake display is installed before the show is built and removed before it goes out of
  // scope.
  scr_SetBackend(&display);
  run_SceneTable scenes;
  CountingRoot root;
  scenes.Put('1', {nullptr, &root});
  run_Show show(scenes);
  show.Loop();
  scr_SetBackend(nullptr);
  EXPECT_EQ(root.shown, 3);
  EXPECT_EQ(show.frames(), 3);
}

TEST_F(TimelineTest, FrameLoopRunsTheWholeRunningOrder) {
  run_SceneTable scenes;
  std::vector<std::unique_ptr<CountingRoot>> roots;
  // Every section of the running order gets its own counting root, so the loop never waits on a
  // missing root.
  for (const run_Section& section : run_Sections) {
    roots.push_back(std::make_unique<CountingRoot>());
    scenes.Put(section.key, {nullptr, roots.back().get()});
  }
  std::string order;
  run_Hooks hooks;
  int64_t shown = 0;
  // After frame n the virtual clock reads n * 100 ms, so the show moves forward only as frames are
  // presented.
  hooks.frameShown = [&] { tim_SetVirtual(double(++shown) * 100); };
  hooks.event = [&](int64_t, int32_t, const tml_Event& event) {
    // Only scene events are recorded, one key character for each switch.
    if (event.kind == tml_Event::Scene) order += event.key;
  };
  // The music follows the clock as the real player would.
  mzx_SetBackend(nullptr);
  run_Show show(scenes, hooks);
  show.Loop();
  // Every switch from '1' to 'T' happens in order. The frame count matches the number of hook
  // calls, and each root was shown at least once.
  EXPECT_EQ(order, "234567890T");
  EXPECT_EQ(show.frames(), shown);
  for (const auto& root : roots) EXPECT_GT(root->shown, 0);
}

}  // namespace
