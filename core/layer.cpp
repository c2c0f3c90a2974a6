/*
 * Hands out one owned bitmap, created on the first request and replaced by a rescaled copy when
 * the size changes.
 */
#include "core/layer.h"

#include "platform/bitmap.h"

Layer::~Layer() { bmp_Destroy(bitmap_); }

Bitmap* Layer::AnswerStream(int32_t width, int32_t height) {
  if (!bitmap_) return bitmap_ = bmp_Create(width, height);
  if (bitmap_->width == width && bitmap_->height == height) return bitmap_;
  Bitmap* resized = bmp_Create(width, height);
  bmp_Scale(*bitmap_, *resized);
  // Retired, not destroyed: plug-ins in the current requests may still read it.
  plg_RetirePicture(bitmap_);
  return bitmap_ = resized;
}
