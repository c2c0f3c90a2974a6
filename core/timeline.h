// The show's running order. The first scene plays a lead-in of scene time in silence (15 s in the
// built-in show), then the music starts; from there music positions (bytes of decoded sound,
// 176,400 a second) switch to the next scene, change the speed of the scene clock and fade a
// scene to a stop, and one position ends the show. An order is the built-in one or one compiled
// from a show file. tml_Step is the part of one frame-loop pass that follows the shown frame and
// the key read: given the clock's reading and the music's position it applies the rules in
// position order and switches scenes, writing the scene clock (tim_Base, tim_Speed); it reads no
// clock itself. It reports what it does as events (the caller starts the music on the play event)
// and says when the show is over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/show_file.h"

inline constexpr int32_t tml_BuiltInEnd = 53710000;  // bytes: the built-in show ends after this position
inline constexpr float tml_BuiltInLeadIn = 15;       // seconds of scene '1' before the music starts

struct tml_Scene {
  std::string section;  // the script's section
  std::string name;     // its name in the trace and the overlay: its key, or its section's stem
  char key = 0;         // for --scene; 0: none
};

// One rule fires when the music position is strictly greater than its threshold and its
// condition holds: a scene rule while the scene before it plays, a speed rule once (the speed
// rules fire in position order), a fade rule every pass while its scene plays and the scene clock
// still runs.
struct tml_Rule {
  enum Kind : uint8_t { Scene, Speed, Fade } kind;
  int32_t threshold = 0;
  int scene = 0;       // Scene: the scene it asks for, while scene - 1 plays; Fade: the scene it slows
  float speed = 0;     // Speed: the new tim_Speed
  double perMs = 0;    // Fade: the speed factor lost every millisecond (1 / its length in ms)
  int index = 0;       // Speed: its place among the speed rules; Fade: among the fades
};

struct tml_Order {
  std::vector<tml_Scene> scenes;  // in running order
  std::vector<tml_Rule> rules;    // in threshold order
  float leadIn = 0;               // scene seconds of the first scene before the music starts
  int playScene = -1;             // the scene the music's start asks for, or -1
  int32_t end = 0;                // bytes: the show ends after this position
  int speeds = 0, fades = 0;      // how many rules of each kind
};

// The built-in running order: eleven scenes, keys '1' to '9', '0' and 'T'.
const tml_Order& tml_BuiltIn();

// The order a show file gives, its times turned into positions at the engine's 44,100 Hz
// (4 * round(seconds * 44100) bytes); musicEnd (bytes) ends a show whose file names no end.
tml_Order tml_Compile(const shw_Show& show, int32_t musicEnd);

// The scene of a key or section name ("5", "panaca", "panaca.plg"), or -1.
int tml_FindScene(const tml_Order& order, std::string_view text);

// Where the show stands: what the frame loop keeps between passes.
struct Timeline {
  int current = 0;         // the scene being shown
  int pending = -1;        // the last scene asked for, retried until the scene table has its root
  bool playing = false;    // the music has started
  int32_t position = 0;    // the last music position taken, bytes (none is taken before the music)
  int speeds = 0;          // speed rules fired so far
  std::vector<float> fadeStarts;  // tim_Now() when each fade began; NaN: not yet
};

struct tml_Event {
  enum Kind { Play, Scene, Speed, Fade, End } kind;
  int scene = 0;    // Scene: the scene switched to
  float speed = 0;  // Speed: the new tim_Speed
};

// "play", "scene 3", "speed 10", "fade" or "end".
std::string tml_Describe(const tml_Order& order, const tml_Event& event);

using tml_HasScene = std::function<bool(int scene)>;
using tml_Observer = std::function<void(const Timeline&, const tml_Event&)>;

// The running order's state at a moment of the show: where a player that seeks puts the timeline,
// the scene clock and the music.
struct tml_State {
  Timeline timeline;
  float now = 0;          // the clock (tim_Now()'s milliseconds) the state belongs to
  float base = 0;         // tim_Base and tim_Speed at that time
  float speed = 1;
  double playMs = 0;      // the clock's reading when the music started (timeline.playing)
  int32_t position = 0;   // the music's position at `now`, bytes
  bool ended = false;     // the show ended on the way
};

// The music's position at `now` when it started at playMs: whole stereo frames of 44.1 a
// millisecond, 4 * floor((now - playMs) * 44.1) bytes.
int32_t tml_MusicPosition(double now, double playMs);

// Runs the rules from the show's start (the first scene, clock and scene clock at 0) on a clock
// that steps stepMs after every frame, the music starting at the play event and running on the
// clock, until the clock reaches untilMs, `stop` says so after a step, or the show ends; every
// scene exists. tim_Base and tim_Speed are left as they were.
tml_State tml_Run(const tml_Order& order, double untilMs, double stepMs,
                  const std::function<bool(const tml_State&)>& stop = {});

// One pass after the frame, at `now` (tim_Now()'s milliseconds) with the music's position in bytes:
// returns false when the show has reached its end.
bool tml_Step(const tml_Order& order, Timeline& timeline, float now, int32_t musicPosition,
              const tml_HasScene& hasScene, const tml_Observer& observe);
