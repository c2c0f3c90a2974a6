#include "plugins/image/cache.h"

#include <cstring>

#include "core/numbers.h"
#include "core/params.h"
#include "platform/bitmap.h"
#include "platform/fatal.h"

namespace {

// Makes picture a width x height bitmap: a new one when there is none, a fresh one (the old one
// retired, as a requester may still hold it) when its size differs.
void Conform(Bitmap*& picture, int32_t width, int32_t height) {
  if (picture && picture->width == width && picture->height == height) return;
  if (picture) plg_RetirePicture(picture);
  picture = bmp_Create(width, height);
}

}  // namespace

Cache::Cache(Definition& built)
    : Stream(built),
      size_(num_Trunc(lst_GetFloat(built, kSize, 10))),
      in_(lst_GetStream(built, kIn)),
      frame_(lst_GetValue(built, kFrame, 0)),
      reset_(lst_GetValue(built, kReset, 0)),
      shift_(lst_GetValue(built, kShift, float(size_ / 2))) {
  if (size_ <= 1) plg_BuildError("too small cache size");
}

Cache::~Cache() {
  for (auto& [index, slot] : slots_) bmp_Destroy(slot);
  bmp_Destroy(extra_);
}

// The slot to play back; one never recorded is blank.
Bitmap* Cache::Slot(int32_t width, int32_t height, int32_t index) {
  Bitmap*& slot = slots_[index];
  if (!slot) slot = bmp_Create(width, height);
  return slot;
}

void Cache::Record(int32_t width, int32_t height) {
  Bitmap* picture = plg_RequestPicture(*in_, width, height);
  Bitmap*& slot = slots_[writePosition_];
  Conform(slot, width, height);
  // An input that answers at another size is scaled into the slot instead of overrun.
  if (picture->width == width && picture->height == height)
    std::memcpy(slot->pixels, picture->pixels, size_t(width) * size_t(height));
  else
    bmp_Scale(*picture, *slot);
  writePosition_ = (writePosition_ + 1) % size_;
}

Bitmap* Cache::AnswerStream(int32_t width, int32_t height) {
  int32_t reset = num_Trunc(reset_->RequestValue());
  int32_t shift = num_Trunc(shift_->RequestValue());
  int32_t frame = num_Trunc(frame_->RequestValue());
  int32_t f = shift % size_;  // keeps the sign of shift
  if (frame != lastFrame_ || reset != lastReset_) {
    Record(width, height);
    lastFrame_ = frame;
    if (reset != lastReset_) {
      // The position has moved on by one: the slot just recorded is the one f places back.
      offset_ = -f - 1;
      lastReset_ = reset;
    }
  }
  int64_t index = (int64_t(f) + writePosition_ + offset_) % size_;
  if (index < 0) index += size_;
  Bitmap* slot = Slot(width, height, int32_t(index));
  if (slot->width == width && slot->height == height) return slot;
  Conform(extra_, width, height);
  bmp_Scale(*slot, *extra_);
  return extra_;
}
