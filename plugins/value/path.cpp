/*
 * Builds the curve once, when constructed, from num, type and the y= text, checking the limits
 * before crv_Build. Each request evaluates the curve at the time input, then scales and offsets
 * it.
 */
#include "plugins/value/path.h"

#include "core/numbers.h"
#include "core/params.h"
#include "platform/fatal.h"

Path::Path(Definition& built) : Value(built) {
  int32_t num = num_Trunc(lst_GetFloat(built, kNum, 0));
  // The type input is asked only here, at build time, so later changes to it have no effect.
  int32_t type = num_Trunc(lst_GetValue(built, kType, 0)->RequestValue());
  const char* text = lst_Parse(built, kY);
  time_ = lst_GetValue(built, kTime, 0);
  org_ = lst_GetValue(built, kOrg, 0);
  scale_ = lst_GetValue(built, kScale, 1);
  if (type < crv_Natural || type > crv_ClosedLine) plg_RequestError("unknown spline type");
  bool spline = type == crv_Natural || type == crv_Closed;
  if (spline && num < 3) plg_RequestError("minimum for num= of spline control points is 3");
  if (!spline && num < 2) plg_RequestError("minimum for num= of control points is 2");
  if (num > crv_MaxPoints) plg_RequestError("incorrect spline");
  std::optional<Curve> curve = crv_Build(type, crv_ReadPoints(text, num));
  if (!curve) plg_RequestError("incorrect spline");
  curve_ = std::move(*curve);
}

float Path::AnswerValue() {
  float v = crv_At(curve_, time_->RequestValue());
  float scale = scale_->RequestValue();
  float org = org_->RequestValue();
  return org + v * scale;
}
