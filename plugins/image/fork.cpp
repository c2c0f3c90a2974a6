#include "plugins/image/fork.h"

#include <string>

#include "core/numbers.h"
#include "core/params.h"

Fork::Fork(Definition& built)
    : Stream(built),
      num_(num_Trunc(lst_GetFloat(built, " num=", 0))),
      type_(num_Trunc(lst_GetValue(built, " type=", 0)->RequestValue())),
      onKey_(key_Read(built, " on=")) {
  key_CheckChoice(num_, type_);
  if (type_ == key_Cycle) keys_.inc = key_Read(built, " key=");
  if (type_ == key_IncDec) {
    keys_.inc = key_Read(built, " inc=");
    keys_.dec = key_Read(built, " dec=");
  }
  if (type_ == key_OneEach) keys_.each = key_ReadEach(built, "k", num_);
  streams_.reserve(size_t(num_));
  for (int32_t i = 1; i <= num_; i++) streams_.push_back(lst_GetStream(built, " s" + std::to_string(i) + "="));
  in_ = lst_GetStream(built, " in=");
  val_ = lst_GetValue(built, " val=", 0);
}

Bitmap* Fork::AnswerStream(int32_t width, int32_t height) {
  if (scr_KeyDown(onKey_)) on_ = 1 - on_;
  if (scr_KeyDown(key_Reset)) on_ = 1, index_ = 0;
  if (type_ == key_ByValue) index_ = num_Trunc(val_->RequestValue());
  else index_ = key_Step(keys_, type_, index_);
  index_ = num_Trunc(key_Exchange(clipBoard_, float(index_)));
  on_ = num_Trunc(key_Exchange(activeBoard_, float(on_)));
  index_ = key_Wrap(index_, num_);
  return (on_ ? streams_[size_t(index_)] : in_)->RequestStream(width, height);
}
