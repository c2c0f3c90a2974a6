/*
 * Computes a value that moves with time. Each request reads all seven inputs and turns the scene
 * clock, or an explicit time, into a local time. That local time depends on the pause, resume and
 * restart state kept in start_, pausedTotal_, frozen_ and lastCommand_. It is then passed to one
 * of five functions picked by fce.
 */
#include "plugins/value/oscilator.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/fatal.h"
#include "core/numbers.h"
#include "core/params.h"

namespace {

constexpr double kTwoPi = 6.28318530718;

enum Command : int32_t { kRun = 0, kPause = 1, kRestart = 2 };

struct Inputs {
  float amp, add, freq, phase;
};

// Ramps from phase by amp per cycle over the time since the last whole cycle, and add is not used.
// For example, freq 2, amp 1 and t 0.8 give 1 cycle, 0.3 s into the next, and an answer of phase +
// 0.6.
float Sawtooth(const Inputs& in, float t) {
  int32_t cycles = num_Trunc(in.freq * t);
  return in.phase + in.amp * in.freq * (t - float(cycles) / in.freq);
}

double SineOf(const Inputs& in, float t) { return std::sin(kTwoPi * in.freq * t + in.phase); }

float Sine(const Inputs& in, float t) { return float(in.add + in.amp * SineOf(in, t)); }
float Square(const Inputs& in, float t) { return SineOf(in, t) > 0 ? in.add + in.amp : in.add - in.amp; }
// Here amp is the switching time, and the answer is 0 or 1 whatever add is.
float Step(const Inputs& in, float t) { return t > in.amp ? 1.f : 0.f; }
float Linear(const Inputs& in, float t) { return in.phase + in.freq * t; }

using Function = float (*)(const Inputs&, float);
constexpr Function kFunctions[] = {Sawtooth, Sine, Square, Step, Linear};

}  // namespace

Oscilator::Oscilator(Definition& built)
    : Value(built),
      fce_(lst_GetValue(built, kFce, 1)),
      amp_(lst_GetValue(built, kAmp, 1)),
      add_(lst_GetValue(built, kAdd, 0)),
      cmd_(lst_GetValue(built, kCmd, 0)),
      freq_(lst_GetValue(built, kFreq, 1)),
      phase_(lst_GetValue(built, kPhase, 0)),
      time_(lst_GetValue(built, kTime, 0)) {}

// Applies the command to the clock reading and gives the local time.
float Oscilator::LocalTime(int32_t command, float clock) {
  // A restart command held over several requests resets start_ each time, so the local time stays
  // 0.
  if (command == kRestart) start_ = clock, pausedTotal_ = 0;
  // Resuming adds the length of the pause that just ended. Paused at clock 5 and resumed at 8,
  // pausedTotal_ grows by 3 and the time goes on from where it froze.
  if (command == kRun && lastCommand_ == kPause) pausedTotal_ += clock - frozen_;
  if (command == kPause) {
    // While the pause lasts the clock is held at frozen_, so the local time does not move.
    if (lastCommand_ == kPause) clock = frozen_;
    else frozen_ = clock;
  }
  lastCommand_ = command;
  return clock - (start_ + pausedTotal_);
}

float Oscilator::AnswerValue() {
  int32_t function = num_Trunc(fce_->RequestValue());
  int32_t command = num_Trunc(cmd_->RequestValue());
  Inputs in;
  in.amp = amp_->RequestValue();
  in.add = add_->RequestValue();
  float explicitTime = time_->RequestValue();
  in.freq = freq_->RequestValue();
  in.phase = phase_->RequestValue();
  float clock = explicitTime > 0 ? explicitTime : tim_SceneTime();
  float t = LocalTime(command, clock);
  if (function < 0 || function >= int32_t(std::size(kFunctions))) plg_RequestError("unsupported function");
  return kFunctions[function](in, t);
}
