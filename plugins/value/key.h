// Key: a number raised and lowered by keys within limits. On every request a held inc key adds
// step and a held dec key takes it away; space sets the number back to start. The result is
// limited to max, then to min (min wins when min > max).
//   key(inc=KEY, dec=KEY, min=0, start=0, max=1, step=0.1)
// A KEY is 'c (the code of c) or a number 0-255; a code outside that stops the show when the key
// is built. start is asked when the plug-in is built and again at every reset.
#pragma once

#include "core/params.h"
#include "core/plugin.h"
#include "plugins/keys.h"

class Key : public Value {
 public:
  explicit Key(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kInc{"inc", lst_Key}, kDec{"dec", lst_Key}, kMin{"min", lst_Value},
                             kStart{"start", lst_Value}, kMax{"max", lst_Value}, kStep{"step", lst_Value};
  static constexpr lst_Param kParams[] = {kInc, kDec, kMin, kStart, kMax, kStep};

 protected:
  float AnswerValue() override;

 private:
  int32_t inc_;
  int32_t dec_;
  PlugIn* min_;
  PlugIn* start_;
  PlugIn* max_;
  PlugIn* step_;
  float current_;
  key_Board clipBoard_{};
};
