#include "core/timeline.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/clock.h"

namespace {

enum class RuleKind : uint8_t { Scene, Flash, Burst, Fade };

// One rule fires when the music position is strictly greater than its threshold and its
// condition holds: Scene and Fade rules look at the current scene, speed rules at their chain's
// stage (each fires once, in stage order).
struct Rule {
  int32_t threshold;
  RuleKind kind;
  char scene = 0;    // Scene, Fade: the current key the rule needs
  char request = 0;  // Scene: the key it asks for
  int stage = 0;     // Flash, Burst: the stage the chain must be at
  float speed = 0;   // Flash, Burst: the speed it sets
};

constexpr Rule SceneRule(int32_t threshold, char from, char to) { return {threshold, RuleKind::Scene, from, to}; }
constexpr Rule FlashRule(int32_t threshold, int stage, float speed) {
  return {threshold, RuleKind::Flash, 0, 0, stage, speed};
}
constexpr Rule BurstRule(int32_t threshold, int stage, float speed) {
  return {threshold, RuleKind::Burst, 0, 0, stage, speed};
}
constexpr Rule FadeRule(int32_t threshold) { return {threshold, RuleKind::Fade, '9'}; }

constexpr std::array kRules = {
    SceneRule(5471096, '2', '3'),   SceneRule(9510000, '3', '4'),   FlashRule(12247044, 0, 4),
    FlashRule(12347044, 1, 2),      BurstRule(14614604, 0, 10),     BurstRule(14714604, 1, 2),
    BurstRule(15100020, 2, 10),     SceneRule(15350000, '4', '5'),  SceneRule(21350000, '5', '6'),
    FlashRule(24091000, 2, 4),      FlashRule(24191000, 3, 2),      SceneRule(26810000, '6', '7'),
    FlashRule(29517440, 4, 4),      FlashRule(29617440, 5, 2),      BurstRule(31183616, 3, 10),
    BurstRule(31283616, 4, 2),      BurstRule(32457764, 5, 10),     SceneRule(32763000, '7', '8'),
    SceneRule(38702000, '8', '9'),  FlashRule(41388000, 6, 4),      FlashRule(41488000, 7, 2),
    FadeRule(44129612),             SceneRule(44618000, '9', '0'),  SceneRule(47807448, '0', 'T'),
};

// The fade slows scene '9' from its speed to a stop over 4000 ms, moving tim_Base so that scene
// time, (now - base) * speed, stays continuous. Once the factor reaches 0 no base keeps scene time
// where it is, so the scene stays at the slowest speed reached.
void FadeStep(Timeline& timeline, float now, const tml_Observer& observe) {
  if (!timeline.fadeStarted) {
    timeline.fadeStarted = true;
    timeline.fadeStart = now;
    observe(timeline, {tml_Event::Fade});
  }
  float factor = static_cast<float>(1 - (now - timeline.fadeStart) * 0.00025);
  if (factor <= 0) return;
  tim_Base = now - (now - tim_Base) * tim_Speed / factor;
  tim_Speed = factor;
}

void SetSpeed(int& stage, const Rule& rule, const Timeline& timeline, const tml_Observer& observe) {
  if (stage != rule.stage) return;
  tim_Speed = rule.speed;
  stage++;
  observe(timeline, {tml_Event::Speed, 0, rule.speed});
}

// Applies every rule whose threshold lies behind the position; returns the key a scene rule asked
// for (a later rule overrides an earlier one), or 0.
char ApplyRules(Timeline& timeline, float now, char requested, const tml_Observer& observe) {
  for (const Rule& rule : kRules) {
    if (timeline.position <= rule.threshold) continue;
    switch (rule.kind) {
      case RuleKind::Scene:
        if (timeline.current == rule.scene) requested = rule.request;
        break;
      case RuleKind::Flash:
        SetSpeed(timeline.flash, rule, timeline, observe);
        break;
      case RuleKind::Burst:
        SetSpeed(timeline.burst, rule, timeline, observe);
        break;
      case RuleKind::Fade:
        if (timeline.current == rule.scene && tim_Speed > 0) FadeStep(timeline, now, observe);
        break;
    }
  }
  return requested;
}

void SwitchScene(Timeline& timeline, float now, char requested, const tml_HasScene& hasScene,
                 const tml_Observer& observe) {
  if (requested) timeline.pending = requested;
  if (!timeline.pending || timeline.pending == timeline.current || !hasScene(timeline.pending)) return;
  tim_StartScene(now);
  timeline.current = timeline.pending;
  observe(timeline, {tml_Event::Scene, timeline.current});
}

}  // namespace

std::string tml_Describe(const tml_Event& event) {
  switch (event.kind) {
    case tml_Event::Play: return "play";
    case tml_Event::Scene: return std::string("scene ") + event.key;
    case tml_Event::Fade: return "fade";
    case tml_Event::End: return "end";
    case tml_Event::Speed: break;
  }
  char text[32];
  std::snprintf(text, sizeof text, "speed %g", double(event.speed));
  return text;
}

int32_t tml_MusicPosition(double now, double playMs) {
  constexpr double kFramesPerMs = 44.1;
  return 4 * static_cast<int32_t>(std::floor((now - playMs) * kFramesPerMs));
}

tml_State tml_Run(double untilMs, double stepMs, const std::function<bool(const tml_State&)>& stop) {
  float savedBase = tim_Base, savedSpeed = tim_Speed;
  tim_StartScene(0);
  tml_State state;
  auto observe = [&](const Timeline&, const tml_Event& event) {
    if (event.kind != tml_Event::Play) return;
    state.playing = true;
    state.playMs = state.now;
  };
  for (int64_t frame = 1; double(state.now) < untilMs; frame++) {
    state.now = static_cast<float>(double(frame) * stepMs);
    state.position = state.playing ? tml_MusicPosition(state.now, state.playMs) : 0;
    state.ended = !tml_Step(state.timeline, state.now, state.position, [](char) { return true; }, observe);
    if (state.ended || (stop && stop(state))) break;
  }
  state.base = tim_Base;
  state.speed = tim_Speed;
  tim_Base = savedBase;
  tim_Speed = savedSpeed;
  return state;
}

bool tml_Step(Timeline& timeline, float now, int32_t musicPosition, const tml_HasScene& hasScene,
              const tml_Observer& observe) {
  char requested = 0;
  if (timeline.current != '1') timeline.position = musicPosition;
  if (timeline.current == '1' && tim_SceneTimeAt(now) > tml_SilentIntro) {
    requested = '2';
    observe(timeline, {tml_Event::Play});
  }
  requested = ApplyRules(timeline, now, requested, observe);
  if (timeline.position > tml_EndOfShow) {
    observe(timeline, {tml_Event::End});
    return false;
  }
  SwitchScene(timeline, now, requested, hasScene, observe);
  return true;
}
