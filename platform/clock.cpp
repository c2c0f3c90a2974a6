/*
 * Keeps the millisecond reading that scene time comes from. tim_Now answers either the monotonic
 * clock since program start plus an offset, or a value the caller sets, depending on useVirtual.
 * tim_StartScene fixes the base and resets the speed, and scene time scales the elapsed
 * milliseconds by the speed and converts them to seconds.
 */
#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <cstdint>

float tim_Base = 0;
float tim_Speed = 1;

namespace {

using MonotonicClock = std::chrono::steady_clock;

// The clock's module-wide state: which clock answers, the program's start and the virtual reading.
const MonotonicClock::time_point programStart = MonotonicClock::now();
bool useVirtual = false;
double virtualMs = 0;
int64_t realOffsetMs = 0;  // added to the real clock's reading

int64_t RealMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(MonotonicClock::now() - programStart).count();
}

}  // namespace

float tim_Now() {
  if (useVirtual) return static_cast<float>(virtualMs);
  return static_cast<float>(RealMilliseconds() + realOffsetMs);
}

void tim_StartScene(float now) {
  tim_Base = now;
  tim_Speed = 1;
}

float tim_SceneTime() { return tim_SceneTimeAt(tim_Now()); }

float tim_SceneTimeAt(float now) {
  float elapsed = (now - tim_Base) * tim_Speed;
  // For example, with base 1000, now 3000 and speed 0.5, 1000 ms have elapsed, giving 1.0 s.
  return static_cast<float>(elapsed * 0.001);
}

void tim_UseRealClock() {
  useVirtual = false;
  realOffsetMs = 0;
}

void tim_SetRealNow(double ms) { realOffsetMs = std::llround(ms) - RealMilliseconds(); }

void tim_UseVirtualClock() {
  useVirtual = true;
  // Switching to the virtual clock restarts its reading at 0.
  virtualMs = 0;
}

void tim_SetVirtual(double ms) { virtualMs = ms; }
