// Selector: answers with one of its values v1 ... vN, chosen by keys or by thresholds on a time
// value. Types 0-2 use keys as Fork does (0 inc/dec, 1 a key per value, 2 one cycling key; space
// goes back to v1); type 3 compares time, asked anew for each threshold, with t1 ... tN and takes
// the last value whose threshold it exceeds (strictly), keeping its choice when none is exceeded.
// The choice wraps one step (below v1 is vN, past vN is v1).
//   selector(num=N, type=0, time=0, k1..kN=KEY, inc=KEY, dec=KEY, key=KEY, t1..tN=0, v1..vN=VALUE)
// num below 2, a type outside 0-3 or a key code outside 0-255 stop the show when it is built.
#pragma once

#include <cstdint>
#include <vector>

#include "core/params.h"
#include "core/plugin.h"
#include "plugins/keys.h"

class Selector : public Value {
 public:
  explicit Selector(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams). The
  // numbered ones (kK, kT, kV) are read by name: lst_Name(kV, 3) is " v3=".
  static constexpr lst_Param kNum{"num", lst_Number, true}, kType{"type", lst_Value}, kTime{"time", lst_Value},
                             kK{"k%d", lst_Key}, kInc{"inc", lst_Key}, kDec{"dec", lst_Key}, kKey{"key", lst_Key},
                             kT{"t%d", lst_Number}, kV{"v%d", lst_Value};
  static constexpr lst_Param kParams[] = {kNum, kType, kTime, kK, kInc, kDec, kKey, kT, kV};

 protected:
  float AnswerValue() override;

 private:
  int32_t num_;
  int32_t type_;
  PlugIn* time_;
  key_Keys keys_;
  std::vector<float> thresholds_;
  std::vector<PlugIn*> values_;
  int32_t index_ = 0;
  key_Board clipBoard_{};
};
