/*
 * Sets up the fork's keys and streams once, then picks one stream per request. The type is
 * requested only at build time and decides which of key, inc and dec, or k1..kN are read.
 */
#include "plugins/image/fork.h"

#include "core/numbers.h"
#include "core/params.h"

Fork::Fork(Definition& built)
    : Stream(built),
      num_(num_Trunc(lst_GetFloat(built, kNum, 0))),
      type_(num_Trunc(lst_GetValue(built, kType, 0)->RequestValue())),
      onKey_(key_Read(built, kOn)) {
  key_CheckChoice(num_, type_);
  if (type_ == key_Cycle) keys_.inc = key_Read(built, kKey);
  if (type_ == key_IncDec) {
    keys_.inc = key_Read(built, kInc);
    keys_.dec = key_Read(built, kDec);
  }
  if (type_ == key_OneEach) keys_.each = key_ReadEach(built, kK, num_);
  streams_.reserve(size_t(num_));
  // s1 .. sN are stored at 0 .. N-1, so index_ is zero-based.
  for (int32_t i = 1; i <= num_; i++) streams_.push_back(lst_GetStream(built, lst_Name(kS, i)));
  in_ = lst_GetStream(built, kIn);
  val_ = lst_GetValue(built, kVal, 0);
}

Bitmap* Fork::AnswerStream(int32_t width, int32_t height) {
  // Tested on every request, so a held on key flips the state each frame.
  if (scr_KeyDown(onKey_)) on_ = 1 - on_;
  if (scr_KeyDown(key_Reset)) on_ = 1, index_ = 0;
  if (type_ == key_ByValue) index_ = num_Trunc(val_->RequestValue());
  else index_ = key_Step(keys_, type_, index_);
  index_ = num_Trunc(key_Exchange(clipBoard_, float(index_)));
  on_ = num_Trunc(key_Exchange(activeBoard_, float(on_)));
  // Wraps one step past either end: with num 3, index -1 becomes 2 and 3 becomes 0.
  index_ = key_Wrap(index_, num_);
  return (on_ ? streams_[size_t(index_)] : in_)->RequestStream(width, height);
}
