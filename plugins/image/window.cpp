#include "plugins/image/window.h"

#include "core/numbers.h"
#include "core/params.h"
#include "platform/bitmap.h"

namespace {

constexpr int32_t kPictureInPicture = 2;

int32_t IntegerOf(PlugIn* value) { return num_Trunc(value->RequestValue()); }

}  // namespace

Window::Window(Definition& built)
    : Stream(built),
      in_(lst_GetStream(built, kIn)),
      x_(lst_GetValue(built, kX, 0)),
      y_(lst_GetValue(built, kY, 0)),
      mode_(IntegerOf(lst_GetValue(built, kType, 2))),
      w_(lst_GetValue(built, kW, 320)),
      h_(lst_GetValue(built, kH, 240)) {
  if (mode_ == kPictureInPicture) {
    win_ = lst_GetStream(built, kWin);
    return;
  }
  width_ = IntegerOf(w_);
  height_ = IntegerOf(h_);
  xs_ = lst_GetValue(built, kXs, 0);
  ys_ = lst_GetValue(built, kYs, 0);
  ws_ = lst_GetValue(built, kWs, float(width_));
  hs_ = lst_GetValue(built, kHs, float(height_));
}

Window::~Window() {
  bmp_Destroy(still_);
  bmp_Destroy(extra_);
  for (Bitmap* bitmap : sizes_) bmp_Destroy(bitmap);
}

Bitmap* Window::AnswerStream(int32_t width, int32_t height) {
  return mode_ == kPictureInPicture ? PictureInPicture(width, height) : Viewport(width, height);
}

Bitmap* Window::PictureInPicture(int32_t width, int32_t height) {
  if (!busy_) {
    x_at_ = IntegerOf(x_), y_at_ = IntegerOf(y_);
    width_ = IntegerOf(w_), height_ = IntegerOf(h_);
  } else if (width == width_ && height == height_ && frame_) {
    // The request from inside the `win` graph: the part of the picture under the window.
    if (!extra_) extra_ = bmp_Create(width, height);
    bmp_Blit(*frame_, *extra_, x_at_, y_at_, 0, 0, width, height);
    return extra_;
  }
  busy_ = true;
  frame_ = plg_RequestPicture(*in_, width, height);
  Bitmap* inset = plg_RequestPicture(*win_, width_, height_);
  bmp_Blit(*inset, *frame_, 0, 0, x_at_, y_at_, width_, height_);
  busy_ = false;
  return frame_;
}

// The still picture is a copy: `in` answers with a picture that is its own, which it may replace (a
// shared texture asked at another size) or destroy long after this first request. A loop in the
// graph can bring the first request back here before it returns: the copy made then is kept and
// takes this picture, so what the inner request handed out stays good.
Bitmap* Window::Viewport(int32_t width, int32_t height) {
  if (!still_) {
    const Bitmap* first = plg_RequestPicture(*in_, width_, height_);
    if (!still_) still_ = bmp_Create(first->width, first->height);
    bmp_Blit(*first, *still_, 0, 0, 0, 0, first->width, first->height);
  }
  if (width == still_->width && height == still_->height) return still_;
  for (Bitmap* bitmap : sizes_) {
    if (bitmap->width != width || bitmap->height != height) continue;
    if (mode_ == 0) {
      int32_t hs = IntegerOf(hs_), ws = IntegerOf(ws_), y = IntegerOf(y_), x = IntegerOf(x_);
      int32_t ys = IntegerOf(ys_), xs = IntegerOf(xs_);
      bmp_Blit(*still_, *bitmap, xs, ys, x, y, ws, hs);
    } else {
      bmp_Scale(*still_, *bitmap);
    }
    return bitmap;
  }
  sizes_.insert(sizes_.begin(), bmp_Create(width, height));
  return sizes_.front();
}
