// Mouse: where the pointer stands over the picture, along one axis, mapped onto min .. max (min at
// the left or top edge). Without a live player the display has no pointer and every answer is 0.
//   mouse(min=0, max=1, axis=0)    axis 0 horizontal, anything else vertical
#pragma once

#include "core/plugin.h"

class Mouse : public Value {
 public:
  explicit Mouse(Definition& built);

 protected:
  float AnswerValue() override;

 private:
  PlugIn* min_;
  PlugIn* max_;
  PlugIn* axis_;
};
