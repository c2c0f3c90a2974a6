// Window. Mode 2 (picture in picture): draws the `win` picture, requested at W x H, onto the `in`
// picture at (x, y); a request from inside the `win` graph at W x H receives the part of the `in`
// picture under the window. Other modes (a viewport onto a still picture): `in` is requested once,
// at W x H; a request at another size is answered from a bitmap kept per size, filled on the
// requests after the first at that size (mode 0: the rectangle xs, ys, ws x hs of the picture
// blitted to x, y; other modes: the whole picture scaled). The first answer at a new size is
// unfilled (black).
//   window(in=STREAM, x=0, y=0, type=2, w=320, h=240, win=STREAM, xs=0, ys=0, ws=W, hs=H)
#pragma once

#include <vector>

#include "core/params.h"
#include "core/plugin.h"

class Window : public Stream {
 public:
  explicit Window(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kIn{"in", lst_Stream}, kWin{"win", lst_Stream}, kType{"type", lst_Value},
                             kX{"x", lst_Value}, kY{"y", lst_Value}, kW{"w", lst_Value}, kH{"h", lst_Value},
                             kXs{"xs", lst_Value}, kYs{"ys", lst_Value}, kWs{"ws", lst_Value}, kHs{"hs", lst_Value};
  static constexpr lst_Param kParams[] = {kIn, kWin, kType, kX, kY, kW, kH, kXs, kYs, kWs, kHs};

  ~Window() override;

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  Bitmap* PictureInPicture(int32_t width, int32_t height);
  Bitmap* Viewport(int32_t width, int32_t height);

  PlugIn* in_;
  PlugIn* x_;
  PlugIn* y_;
  int32_t mode_;
  PlugIn* w_;
  PlugIn* h_;
  PlugIn* win_ = nullptr;
  PlugIn* xs_ = nullptr;
  PlugIn* ys_ = nullptr;
  PlugIn* ws_ = nullptr;
  PlugIn* hs_ = nullptr;

  bool busy_ = false;
  int32_t x_at_ = 0, y_at_ = 0, width_ = 0, height_ = 0;  // mode 2: this frame's window
  Bitmap* frame_ = nullptr;          // mode 2: `in`'s frame of the request under way (not owned)
  Bitmap* still_ = nullptr;          // other modes: a copy of `in`'s first frame (owned)
  Bitmap* extra_ = nullptr;          // mode 2: what the `win` graph sees (owned)
  std::vector<Bitmap*> sizes_;       // other modes: one bitmap per requested size (owned)
};
