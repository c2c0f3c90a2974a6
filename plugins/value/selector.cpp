/*
 * Reads its keys or thresholds and the num value inputs when built, and keeps the current choice
 * in index_. Each request updates the choice by thresholds or keys, passes it through the
 * clipboard exchange, wraps it and asks the chosen value.
 */
#include "plugins/value/selector.h"

#include "core/numbers.h"
#include "core/params.h"

Selector::Selector(Definition& built)
    : Value(built),
      num_(num_Trunc(lst_GetFloat(built, kNum, 0))),
      type_(num_Trunc(lst_GetValue(built, kType, 0)->RequestValue())),
      time_(lst_GetValue(built, kTime, 0)) {
  key_CheckChoice(num_, type_);
  if (type_ == key_OneEach) keys_.each = key_ReadEach(built, kK, num_);
  if (type_ == key_IncDec) {
    keys_.inc = key_Read(built, kInc);
    keys_.dec = key_Read(built, kDec);
  }
  if (type_ == key_Cycle) keys_.inc = key_Read(built, kKey);
  if (type_ == key_ByValue)
    for (int32_t i = 1; i <= num_; i++) thresholds_.push_back(lst_GetFloat(built, lst_Name(kT, i), 0));
  // Values are read as streams: a value left out is a blank layer, which fails when first asked.
  values_.reserve(size_t(num_));
  for (int32_t i = 1; i <= num_; i++) values_.push_back(lst_GetStream(built, lst_Name(kV, i)));
}

float Selector::AnswerValue() {
  if (type_ == key_ByValue) {
    // The thresholds are scanned in order and the last one exceeded wins. With t1=0, t2=5, t3=3
    // and a time of 4, index_ ends at 2, which is v3.
    for (int32_t i = 0; i < num_; i++)
      if (time_->RequestValue() > thresholds_[size_t(i)]) index_ = i;
  } else {
    if (scr_KeyDown(key_Reset)) index_ = 0;
    index_ = key_Step(keys_, type_, index_);
  }
  index_ = num_Trunc(key_Exchange(clipBoard_, float(index_)));
  index_ = key_Wrap(index_, num_);
  return values_[size_t(index_)]->RequestValue();
}
