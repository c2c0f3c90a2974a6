// The show's running order. Scene '1' plays 15 s of scene time in silence, then the music starts;
// from there fixed music positions (bytes of decoded sound, 176,400 a second) switch to the next
// scene, change the speed of the scene clock (the flash and burst chains) and fade scene '9' to a
// stop. tml_Step is the part of one frame-loop pass that follows the shown frame and the key read:
// given the music's position it applies the rules in table order and switches scenes, writing the
// scene clock (tim_Base, tim_Speed). It reports what it does as events (the caller starts the music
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

// One pass after the frame, with the music's position in bytes: returns false when the show has
// reached its end.
bool tml_Step(Timeline& timeline, int32_t musicPosition, const tml_HasScene& hasScene, const tml_Observer& observe);
