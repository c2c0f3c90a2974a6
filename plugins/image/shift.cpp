/*
 * Copies tex onto the in surface with each half cyclically rotated. For type 0, the top and bottom
 * halves of the rows shift left by x1 and x2; otherwise the left and right halves of the columns
 * shift up by y1 and y2. Amounts are wrapped into the picture's size. tex is conformed to the
 * surface size through a scratch bitmap, which is kept until destruction.
 */
#include "plugins/image/shift.h"

#include <cstring>

#include "core/numbers.h"
#include "core/params.h"
#include "platform/bitmap.h"

namespace {

// amount reduced into 0 .. size - 1.
int32_t Wrap(int32_t amount, int32_t size) {
  // % keeps the sign of amount: Wrap(-3, 10) gives -3, then 7; Wrap(23, 10) gives 3. size must be
  // positive.
  int32_t r = amount % size;
  return r < 0 ? r + size : r;
}

// Rows first .. last - 1 of d become t's rows rotated left by amount: two block copies a row.
void RotateRows(const Bitmap& t, Bitmap& d, int32_t first, int32_t last, int32_t amount) {
  size_t w = size_t(d.width), a = size_t(amount);
  for (int32_t y = first; y < last; y++) {
    const uint8_t* source = t.pixels + y * w;
    uint8_t* target = d.pixels + y * w;
    // Because a < w, for example w 8 and a 3, target 0-4 take source 3-7, then target 5-7 take
    // source 0-2.
    std::memmove(target, source + a, w - a);
    std::memmove(target + w - a, source, a);
  }
}

// Columns first .. first + count - 1 of d become t's columns rotated up by amount rows.
void RotateColumns(const Bitmap& t, Bitmap& d, int32_t first, int32_t count, int32_t amount) {
  size_t w = size_t(d.width);
  for (int32_t y = 0; y < d.height; y++) {
    // Since amount < height, one subtraction wraps: with height 10 and amount 4, row 7 reads row
    // 1.
    int32_t from = y + amount < d.height ? y + amount : y + amount - d.height;
    std::memmove(d.pixels + y * w + first, t.pixels + from * w + first, size_t(count));
  }
}

}  // namespace

Shift::Shift(Definition& built)
    : Stream(built),
      in_(lst_GetStream(built, kIn)),
      tex_(lst_GetStream(built, kTex)),
      type_(lst_GetValue(built, kType, 0)),
      x1_(lst_GetValue(built, kX1, 0)),
      y1_(lst_GetValue(built, kY1, 0)),
      x2_(lst_GetValue(built, kX2, 0)),
      y2_(lst_GetValue(built, kY2, 0)) {}

Shift::~Shift() { bmp_Destroy(scratch_); }

Bitmap* Shift::AnswerStream(int32_t width, int32_t height) {
  Bitmap* surface = plg_RequestPicture(*in_, width, height);
  Bitmap* texture = plg_RequestPicture(*tex_, width, height);
  int32_t type = num_Trunc(type_->RequestValue());
  int32_t x1 = num_Trunc(x1_->RequestValue()), x2 = num_Trunc(x2_->RequestValue());
  int32_t y1 = num_Trunc(y1_->RequestValue()), y2 = num_Trunc(y2_->RequestValue());
  int32_t w = surface->width, h = surface->height;
  // An empty surface returns here, before Wrap would take a remainder by zero.
  if (w <= 0 || h <= 0) return surface;
  const Bitmap& t = bmp_Conform(*texture, w, h, scratch_);
  if (type == 0) {
    // With an odd h, the bottom half gets the extra row: h 5 gives rows 0-1 and 2-4.
    RotateRows(t, *surface, 0, h / 2, Wrap(x1, w));
    RotateRows(t, *surface, h / 2, h, Wrap(x2, w));
  } else {
    RotateColumns(t, *surface, 0, w / 2, Wrap(y1, h));
    RotateColumns(t, *surface, w / 2, w / 2, Wrap(y2, h));
  }
  return surface;
}
