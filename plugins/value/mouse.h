// Mouse: where the pointer stands over the picture, along one axis, mapped onto min .. max (min at
// the left or top edge). Without a live player the display has no pointer and every answer is 0.
//   mouse(min=0, max=1, axis=0)    axis 0 horizontal, anything else vertical
#pragma once

#include "core/params.h"
#include "core/plugin.h"

class Mouse : public Value {
 public:
  explicit Mouse(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kMin{"min", lst_Value}, kMax{"max", lst_Value}, kAxis{"axis", lst_Value};
  static constexpr lst_Param kParams[] = {kMin, kMax, kAxis};

 protected:
  float AnswerValue() override;

 private:
  PlugIn* min_;
  PlugIn* max_;
  PlugIn* axis_;
};
