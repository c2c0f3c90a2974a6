/*
 * Reads the min, max and axis inputs on each request and asks the display for the pointer mapped
 * onto min .. max.
 */
#include "plugins/value/mouse.h"

#include "core/numbers.h"
#include "core/params.h"
#include "platform/display.h"

Mouse::Mouse(Definition& built)
    : Value(built),
      min_(lst_GetValue(built, kMin, 0)),
      max_(lst_GetValue(built, kMax, 1)),
      axis_(lst_GetValue(built, kAxis, 0)) {}

float Mouse::AnswerValue() {
  int32_t axis = num_Trunc(axis_->RequestValue());
  float max = max_->RequestValue();
  float min = min_->RequestValue();
  // Any axis other than 0, negative ones included, becomes 1, the vertical.
  return scr_Mouse(axis == 0 ? 0 : 1, min, max);
}
