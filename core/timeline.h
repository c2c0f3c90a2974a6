// The show's running order. Scene '1' plays 15 s of scene time in silence, then the music starts;
// from there fixed music positions (bytes of decoded sound, 176,400 a second) switch to the next
// scene, change the speed of the scene clock (the flash and burst chains) and fade scene '9' to a
// stop. tml_Step is the part of one frame-loop pass that follows the shown frame and the key read:
// given the clock's reading and the music's position it applies the rules in table order and
// switches scenes, writing the scene clock (tim_Base, tim_Speed); it reads no clock itself. It reports what it does as events (the caller starts the music
// on the play event) and says when the show is over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

inline constexpr int32_t tml_EndOfShow = 53710000;  // bytes: the show ends after this position
inline constexpr float tml_SilentIntro = 15;        // seconds of scene '1' before the music starts

struct Timeline {
  char current = '1';       // scene key being shown
  char pending = 0;         // last key asked for, retried until the scene table has its root
  int32_t position = 0;     // last music position taken, bytes (none is taken during scene '1')
  int flash = 0;            // progress through the flash speed events (4 then 2)
  int burst = 0;            // progress through the burst speed events (10 then 2)
  bool fadeStarted = false;
  float fadeStart = 0;      // tim_Now() when the fade of scene '9' began
};

struct tml_Event {
  enum Kind { Play, Scene, Speed, Fade, End } kind;
  char key = 0;     // Scene: the key switched to
  float speed = 0;  // Speed: the new tim_Speed
};

// "play", "scene 3", "speed 10", "fade" or "end".
std::string tml_Describe(const tml_Event& event);

using tml_HasScene = std::function<bool(char key)>;
using tml_Observer = std::function<void(const Timeline&, const tml_Event&)>;

// The running order's state at a moment of the show: where a player that seeks puts the timeline,
// the scene clock and the music.
struct tml_State {
  Timeline timeline;
  float now = 0;          // the clock (tim_Now()'s milliseconds) the state belongs to
  float base = 0;         // tim_Base and tim_Speed at that time
  float speed = 1;
  bool playing = false;   // the music has started ...
  double playMs = 0;      // ... at this reading of the clock
  int32_t position = 0;   // the music's position at `now`, bytes
  bool ended = false;     // the show ended on the way
};

// The music's position at `now` when it started at playMs: whole stereo frames of 44.1 a
// millisecond, 4 * floor((now - playMs) * 44.1) bytes.
int32_t tml_MusicPosition(double now, double playMs);

// Runs the rules from the show's start (scene '1', clock and scene clock at 0) on a clock that
// steps stepMs after every frame, the music starting at the play event and running on the clock,
// until the clock reaches untilMs, `stop` says so after a step, or the show ends; every scene
// exists. tim_Base and tim_Speed are left as they were.
tml_State tml_Run(double untilMs, double stepMs, const std::function<bool(const tml_State&)>& stop = {});

// One pass after the frame, at `now` (tim_Now()'s milliseconds) with the music's position in bytes:
// returns false when the show has reached its end.
bool tml_Step(Timeline& timeline, float now, int32_t musicPosition, const tml_HasScene& hasScene,
              const tml_Observer& observe);
