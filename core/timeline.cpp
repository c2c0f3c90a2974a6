// Sections: the built-in order; compiling a show file; the rules; running.
#include "core/timeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/clock.h"

namespace {

constexpr float kNotStarted = std::numeric_limits<float>::quiet_NaN();

// ---- The built-in order ------------------------------------------------------------------------

tml_Rule SceneRule(int32_t threshold, int scene) { return {tml_Rule::Scene, threshold, scene}; }
tml_Rule SpeedRule(int32_t threshold, float speed) { return {tml_Rule::Speed, threshold, 0, speed}; }
tml_Rule FadeRule(int32_t threshold, int scene) { return {tml_Rule::Fade, threshold, scene, 0, 0.00025}; }

// Places every speed rule and every fade among its kind, in threshold order.
void Number(tml_Order& order) {
  order.speeds = order.fades = 0;
  for (tml_Rule& rule : order.rules) {
    if (rule.kind == tml_Rule::Speed) rule.index = order.speeds++;
    if (rule.kind == tml_Rule::Fade) rule.index = order.fades++;
  }
}

tml_Order MakeBuiltIn() {
  tml_Order order;
  constexpr std::array<std::pair<const char*, char>, 11> kScenes = {{
      {"kolmar.plg", '1'}, {"intro.plg", '2'},   {"vlak.plg", '3'},   {"horal.plg", '4'},
      {"panaca.plg", '5'}, {"vlek.plg", '6'},    {"baletky.plg", '7'}, {"sachta.plg", '8'},
      {"vytah.plg", '9'},  {"kino.plg", '0'},    {"outtro.plg", 'T'},
  }};
  for (const auto& [section, key] : kScenes) order.scenes.push_back({section, std::string(1, key), key});
  // The flashes (speed 4, then 2) and bursts (speed 10, then 2; the last of a scene lasts until
  // its switch) fall on the music's accents; scene '9' fades to a stop before the cinema.
  order.rules = {
      SceneRule(5471096, 2),   SceneRule(9510000, 3),   SpeedRule(12247044, 4),  SpeedRule(12347044, 2),
      SpeedRule(14614604, 10), SpeedRule(14714604, 2),  SpeedRule(15100020, 10), SceneRule(15350000, 4),
      SceneRule(21350000, 5),  SpeedRule(24091000, 4),  SpeedRule(24191000, 2),  SceneRule(26810000, 6),
      SpeedRule(29517440, 4),  SpeedRule(29617440, 2),  SpeedRule(31183616, 10), SpeedRule(31283616, 2),
      SpeedRule(32457764, 10), SceneRule(32763000, 7),  SceneRule(38702000, 8),  SpeedRule(41388000, 4),
      SpeedRule(41488000, 2),  FadeRule(44129612, 8),   SceneRule(44618000, 9),  SceneRule(47807448, 10),
  };
  order.leadIn = tml_BuiltInLeadIn;
  order.playScene = 1;
  order.end = tml_BuiltInEnd;
  Number(order);
  return order;
}

// ---- Compiling a show file -------------------------------------------------------------------

int32_t Position(double seconds) { return shw_Position(seconds); }

// The scene that plays at a time: the last one starting at or before it.
int SceneAt(const shw_Show& show, double seconds) {
  int found = 0;
  for (size_t i = 0; i < show.scenes.size(); i++)
    if (show.scenes[i].start <= seconds) found = int(i);
  return found;
}

}  // namespace

const tml_Order& tml_BuiltIn() {
  static const tml_Order order = MakeBuiltIn();
  return order;
}

tml_Order tml_Compile(const shw_Show& show, int32_t musicEnd) {
  tml_Order order;
  for (const shw_Scene& scene : show.scenes) order.scenes.push_back({scene.section, shw_SceneName(scene), scene.key});
  order.leadIn = float(show.leadIn);
  // With a lead-in, a second scene that starts at the music's start starts with it.
  bool withTheMusic = show.leadIn > 0 && show.scenes.size() > 1 && show.scenes[1].start == 0;
  order.playScene = withTheMusic ? 1 : -1;
  // Rules in threshold order; of equal thresholds, scenes before speeds before fades, each kind in
  // the file's order.
  for (size_t i = withTheMusic ? 2 : 1; i < show.scenes.size(); i++)
    order.rules.push_back(SceneRule(Position(show.scenes[i].start), int(i)));
  for (const shw_Speed& speed : show.speeds) order.rules.push_back(SpeedRule(Position(speed.at), speed.factor));
  for (const shw_Fade& fade : show.fades) {
    tml_Rule rule = FadeRule(Position(fade.at), SceneAt(show, fade.at));
    rule.perMs = 1 / (fade.over * 1000);
    order.rules.push_back(rule);
  }
  std::stable_sort(order.rules.begin(), order.rules.end(),
                   [](const tml_Rule& a, const tml_Rule& b) { return a.threshold < b.threshold; });
  order.end = show.end ? Position(*show.end) : musicEnd;
  Number(order);
  return order;
}

int tml_FindScene(const tml_Order& order, std::string_view text) {
  for (size_t i = 0; i < order.scenes.size(); i++) {
    const tml_Scene& scene = order.scenes[i];
    std::string_view section = scene.section;
    std::string_view stem = section.substr(0, section.find('.'));
    if ((scene.key && text == std::string_view(&scene.key, 1)) || text == section || text == stem)
      return int(i);
  }
  return -1;
}

// ---- The rules ---------------------------------------------------------------------------------

namespace {

// The fade slows its scene from its speed to a stop, moving tim_Base so that scene time,
// (now - base) * speed, stays continuous. Once the factor reaches 0 no base keeps scene time where
// it is, so the scene stays at the slowest speed reached.
void FadeStep(const tml_Rule& rule, Timeline& timeline, float now, const tml_Observer& observe) {
  float& start = timeline.fadeStarts[size_t(rule.index)];
  if (std::isnan(start)) {
    start = now;
    observe(timeline, {tml_Event::Fade});
  }
  float factor = static_cast<float>(1 - (now - start) * rule.perMs);
  if (factor <= 0) return;
  tim_Base = now - (now - tim_Base) * tim_Speed / factor;
  tim_Speed = factor;
}

void SetSpeed(const tml_Rule& rule, Timeline& timeline, const tml_Observer& observe) {
  if (timeline.speeds != rule.index) return;
  tim_Speed = rule.speed;
  timeline.speeds++;
  observe(timeline, {tml_Event::Speed, 0, rule.speed});
}

// Applies every rule whose threshold lies behind the position; returns the scene a scene rule
// asked for (a later rule overrides an earlier one), or `requested` as it was.
int ApplyRules(const tml_Order& order, Timeline& timeline, float now, int requested, const tml_Observer& observe) {
  for (const tml_Rule& rule : order.rules) {
    if (timeline.position <= rule.threshold) break;
    switch (rule.kind) {
      case tml_Rule::Scene:
        if (timeline.current == rule.scene - 1) requested = rule.scene;
        break;
      case tml_Rule::Speed:
        SetSpeed(rule, timeline, observe);
        break;
      case tml_Rule::Fade:
        if (timeline.current == rule.scene && tim_Speed > 0) FadeStep(rule, timeline, now, observe);
        break;
    }
  }
  return requested;
}

void SwitchScene(Timeline& timeline, float now, int requested, const tml_HasScene& hasScene,
                 const tml_Observer& observe) {
  if (requested >= 0) timeline.pending = requested;
  if (timeline.pending < 0 || timeline.pending == timeline.current || !hasScene(timeline.pending)) return;
  tim_StartScene(now);
  timeline.current = timeline.pending;
  observe(timeline, {tml_Event::Scene, timeline.current});
}

}  // namespace

std::string tml_Describe(const tml_Order& order, const tml_Event& event) {
  switch (event.kind) {
    case tml_Event::Play: return "play";
    case tml_Event::Scene: return "scene " + order.scenes[size_t(event.scene)].name;
    case tml_Event::Fade: return "fade";
    case tml_Event::End: return "end";
    case tml_Event::Speed: break;
  }
  char text[32];
  std::snprintf(text, sizeof text, "speed %g", double(event.speed));
  return text;
}

bool tml_Step(const tml_Order& order, Timeline& timeline, float now, int32_t musicPosition,
              const tml_HasScene& hasScene, const tml_Observer& observe) {
  if (timeline.fadeStarts.size() != size_t(order.fades)) timeline.fadeStarts.assign(size_t(order.fades), kNotStarted);
  int requested = -1;
  if (timeline.playing) timeline.position = musicPosition;
  if (!timeline.playing && timeline.current == 0 && tim_SceneTimeAt(now) > order.leadIn) {
    timeline.playing = true;
    requested = order.playScene;
    observe(timeline, {tml_Event::Play});
  }
  requested = ApplyRules(order, timeline, now, requested, observe);
  if (timeline.position > order.end) {
    observe(timeline, {tml_Event::End});
    return false;
  }
  SwitchScene(timeline, now, requested, hasScene, observe);
  return true;
}

// ---- Running -----------------------------------------------------------------------------------

int32_t tml_MusicPosition(double now, double playMs) {
  // Whole stereo frames of 4 bytes; a clock run past about 3.4 hours stays at the last position
  // a 32-bit count holds (no show is that long, and the order has ended by then).
  constexpr double kFramesPerMs = 44.1;
  constexpr double kLastFrame = double(INT32_MAX / 4);
  double frames = std::floor((now - playMs) * kFramesPerMs);
  return 4 * static_cast<int32_t>(std::clamp(frames, -kLastFrame, kLastFrame));
}

tml_State tml_Run(const tml_Order& order, double untilMs, double stepMs,
                  const std::function<bool(const tml_State&)>& stop) {
  float savedBase = tim_Base, savedSpeed = tim_Speed;
  tim_StartScene(0);
  tml_State state;
  auto observe = [&](const Timeline&, const tml_Event& event) {
    if (event.kind == tml_Event::Play) state.playMs = state.now;
  };
  auto everyScene = [](int) { return true; };
  for (int64_t frame = 1; double(state.now) < untilMs; frame++) {
    state.now = static_cast<float>(double(frame) * stepMs);
    state.position = state.timeline.playing ? tml_MusicPosition(state.now, state.playMs) : 0;
    state.ended = !tml_Step(order, state.timeline, state.now, state.position, everyScene, observe);
    if (state.ended || (stop && stop(state))) break;
  }
  state.base = tim_Base;
  state.speed = tim_Speed;
  tim_Base = savedBase;
  tim_Speed = savedSpeed;
  return state;
}
