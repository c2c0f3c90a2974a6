// Oscilator: a value that moves with time. Each request computes one of five functions of a local
// time T in seconds: 0 sawtooth, 1 sine, 2 square, 3 step, 4 linear ramp. T runs with the scene
// clock (or is the explicit time= when that is above 0), and the command input pauses (1), resumes
// (0) and restarts (2) it; commands are level-triggered and seen only when the value is asked.
//   oscilator(fce=1, amp=1, add=0, cmd=0, freq=1, phase=0, time=0) -- every parameter a value input
#pragma once

#include <cstdint>

#include "core/params.h"
#include "core/plugin.h"

class Oscilator : public Value {
 public:
  explicit Oscilator(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kFce{"fce", lst_Value}, kFreq{"freq", lst_Value}, kAmp{"amp", lst_Value},
                             kAdd{"add", lst_Value}, kPhase{"phase", lst_Value}, kTime{"time", lst_Value},
                             kCmd{"cmd", lst_Value};
  static constexpr lst_Param kParams[] = {kFce, kFreq, kAmp, kAdd, kPhase, kTime, kCmd};

 protected:
  float AnswerValue() override;

 private:
  float LocalTime(int32_t command, float clock);

  PlugIn* fce_;
  PlugIn* amp_;
  PlugIn* add_;
  PlugIn* cmd_;
  PlugIn* freq_;
  PlugIn* phase_;
  PlugIn* time_;
  float start_ = 0;        // clock seconds at the last restart
  float pausedTotal_ = 0;  // seconds spent paused since the last restart
  float frozen_ = 0;       // clock seconds when the current pause began
  int32_t lastCommand_ = 0;
};
