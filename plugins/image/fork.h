// Fork: passes on one of its streams s1 ... sN, chosen by keys or by a value, or its `in` stream
// while it is off. Keys are tested on every request (a key held down acts on every frame): the
// on key toggles on and off, space turns it on at s1; type 0 steps with inc and dec, type 1 has a
// key per stream, type 2 cycles with one key, type 3 takes stream number trunc(val) + 1. The
// choice wraps one step (below s1 is sN, past sN is s1). Only the chosen stream is asked.
//   fork(num=N, type=0, on=KEY, key=KEY, inc=KEY, dec=KEY, k1..kN=KEY, s1..sN=STREAM, in=STREAM, val=0)
// A KEY is 'c (the code of c) or a number 0-255. num below 2, a type outside 0-3 or a key code
// outside 0-255 stop the show when the fork is built.
#pragma once

#include <cstdint>
#include <vector>

#include "core/params.h"
#include "core/plugin.h"
#include "plugins/keys.h"

class Fork : public Stream {
 public:
  explicit Fork(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams). The
  // numbered ones (kK, kS) are read by name: lst_Name(kS, 3) is " s3=".
  static constexpr lst_Param kNum{"num", lst_Number, true}, kType{"type", lst_Value}, kOn{"on", lst_Key},
                             kKey{"key", lst_Key}, kInc{"inc", lst_Key}, kDec{"dec", lst_Key}, kK{"k%d", lst_Key},
                             kS{"s%d", lst_Stream}, kIn{"in", lst_Stream}, kVal{"val", lst_Value};
  static constexpr lst_Param kParams[] = {kNum, kType, kOn, kKey, kInc, kDec, kK, kS, kIn, kVal};

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  int32_t num_;
  int32_t type_;
  int32_t onKey_;
  key_Keys keys_;
  std::vector<PlugIn*> streams_;
  PlugIn* in_;
  PlugIn* val_;
  int32_t on_ = 1;
  int32_t index_ = 0;
  key_Board clipBoard_{};    // index per slot
  key_Board activeBoard_{};  // on per slot
};
