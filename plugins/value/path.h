// Path: a value that follows a curve through key values as its time input runs: a natural cubic
// spline (type 0), a closed cubic spline (1), a clamped polyline (2) or a closed polyline (3)
// through y0 ... y(num-1) at t = 0, 1, 2, ... (plugins/value/curve.h). The answer is
// org + curve(time) * scale. The points are the first num words after y=, which therefore comes
// last; missing or non-numeric words are 0.
//   path(num=N, type=0, y=Y0,Y1,..., time=0, org=0, scale=1)
// Stops the show when built with "unknown spline type", "minimum for num= of spline control
// points is 3", "minimum for num= of control points is 2" or, beyond 1,048,576 points or out of
// memory, "incorrect spline"; y= is compulsory.
#pragma once

#include "core/params.h"
#include "core/plugin.h"
#include "plugins/value/curve.h"

class Path : public Value {
 public:
  explicit Path(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kNum{"num", lst_Number, true}, kType{"type", lst_Value}, kY{"y", lst_Text, true},
                             kTime{"time", lst_Value}, kOrg{"org", lst_Value}, kScale{"scale", lst_Value};
  static constexpr lst_Param kParams[] = {kNum, kType, kY, kTime, kOrg, kScale};

 protected:
  float AnswerValue() override;

 private:
  PlugIn* time_;
  PlugIn* org_;
  PlugIn* scale_;
  Curve curve_;
};
