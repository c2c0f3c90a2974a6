#include "plugins/image/loop.h"

#include "platform/fatal.h"
#include "core/numbers.h"
#include "core/params.h"
#include "platform/bitmap.h"

Loop::Loop(Definition& built)
    : Stream(built), in_(lst_GetStream(built, kIn)), type_(lst_GetValue(built, kType, 0)) {}

Loop::~Loop() { bmp_Destroy(kept_); }

Bitmap* Loop::InnerRequest(int32_t width, int32_t height) {
  if (!kept_) {
    kept_ = bmp_Create(width, height);
  } else if (kept_->width != width || kept_->height != height) {
    Bitmap* resized = bmp_Create(width, height);
    bmp_Scale(*kept_, *resized);
    plg_RetirePicture(kept_);
    kept_ = resized;
  }
  busy_ = false;
  return kept_;
}

Bitmap* Loop::AnswerStream(int32_t width, int32_t height) {
  if (busy_) return InnerRequest(width, height);
  busy_ = true;
  Bitmap* result = plg_RequestPicture(*in_, width, height);
  busy_ = false;  // also when the graph did not ask for the loop this time: the next request is outer
  if (!kept_) return result;  // the graph never asked for the loop: nothing is kept
  if (result->width == kept_->width && result->height == kept_->height) return kept_;
  switch (num_Trunc(type_->RequestValue())) {
    case 0:
      bmp_Blit(*result, *kept_, 0, 0, (kept_->width - result->width) / 2, (kept_->height - result->height) / 2,
               result->width, result->height);
      break;
    case 1:
      bmp_Scale(*result, *kept_);
      break;
    default:
      plg_RequestError("unknown looping type");
  }
  return result;
}
