/*
 * Reads the two key codes and the four limit inputs once when built. Each request moves the stored
 * number by the held keys, passes it through the clipboard exchange and clamps it.
 */
#include "plugins/value/key.h"

#include "core/params.h"

Key::Key(Definition& built)
    : Value(built),
      inc_(key_Read(built, kInc)),
      dec_(key_Read(built, kDec)),
      min_(lst_GetValue(built, kMin, 0)),
      start_(lst_GetValue(built, kStart, 0)),
      max_(lst_GetValue(built, kMax, 1)),
      step_(lst_GetValue(built, kStep, 0.1f)),
      current_(start_->RequestValue()) {}

float Key::AnswerValue() {
  float max = max_->RequestValue();
  float min = min_->RequestValue();
  float step = step_->RequestValue();
  // Reset comes first, so with space and inc both held the answer is start + step.
  if (scr_KeyDown(key_Reset)) current_ = start_->RequestValue();
  if (scr_KeyDown(inc_)) current_ += step;
  if (scr_KeyDown(dec_)) current_ -= step;
  current_ = key_Exchange(clipBoard_, current_);
  if (current_ > max) current_ = max;
  if (current_ < min) current_ = min;
  return current_;
}
