#include "platform/clock.h"

#include <chrono>

float tim_Base = 0;
float tim_Speed = 1;

namespace {

using MonotonicClock = std::chrono::steady_clock;

// The clock's module-wide state: which clock answers, the program's start and the virtual reading.
const MonotonicClock::time_point programStart = MonotonicClock::now();
bool useVirtual = false;
double virtualMs = 0;

}  // namespace

float tim_Now() {
  if (useVirtual) return static_cast<float>(virtualMs);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(MonotonicClock::now() - programStart);
  return static_cast<float>(elapsed.count());
}

float tim_SceneTime() { return tim_SceneTimeAt(tim_Now()); }

float tim_SceneTimeAt(float now) {
  float elapsed = (now - tim_Base) * tim_Speed;
  return static_cast<float>(elapsed * 0.001);
}

void tim_UseRealClock() { useVirtual = false; }

void tim_UseVirtualClock() {
  useVirtual = true;
  virtualMs = 0;
}

void tim_SetVirtual(double ms) { virtualMs = ms; }
