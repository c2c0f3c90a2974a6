// The scene clock: a millisecond clock and the two values that make scene time out of it.
// Scene time in seconds is (tim_Now() - tim_Base) * tim_Speed * 0.001; tim_Base and tim_Speed are
// written by the entry and read by time-driven plug-ins. tim_Now() counts milliseconds from program
// start (a clock since boot would lose precision in a single-precision float), either from the
// monotonic system clock or, for offline rendering and tests, from a virtual clock set by the caller.
#pragma once

extern float tim_Base;   // milliseconds: tim_Now() when the current scene started
extern float tim_Speed;  // scene-time speed factor

// Current time in milliseconds, as a float.
float tim_Now();

// Starts a scene's clock at the reading now (milliseconds): scene time 0 there, at speed 1.
void tim_StartScene(float now);

// Scene time in seconds: float((tim_Now() - tim_Base) * tim_Speed * 0.001), the products of the
// two floats in single precision and the product with 0.001 in double.
float tim_SceneTime();
// The same for a given reading of tim_Now().
float tim_SceneTimeAt(float now);

// The real clock: whole milliseconds of the monotonic clock since program start (the default).
void tim_UseRealClock();
// Sets the real clock so that it reads ms now and runs on from there (a player that seeks or
// resumes after a pause); tim_UseRealClock sets it back to the time since program start.
void tim_SetRealNow(double ms);

// The virtual clock: tim_Now() answers the last value given to tim_SetVirtual (0 at first).
void tim_UseVirtualClock();
void tim_SetVirtual(double ms);
