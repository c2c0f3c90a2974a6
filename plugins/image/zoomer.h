// Zoomer: rotates and zooms a tiled 256 x 256 picture onto the drawing surface. Every output pixel
// samples texel (u >> 8) + (v with its fraction cleared), wrapped to 16 bits, where u and v are
// 8.8 fixed-point texel coordinates stepped per pixel and per row; the column is not masked, so it
// carries into the row before the wrap. x, y: the texel at the centre; scale: texels per 256
// pixels; rot: 256ths of a full turn.
//   zoomer(in=STREAM, tex=STREAM, x=0, y=0, scale=256, rot=0)
#pragma once

#include "core/params.h"
#include "core/plugin.h"

class Zoomer : public Stream {
 public:
  explicit Zoomer(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kIn{"in", lst_Stream}, kTex{"tex", lst_Stream}, kX{"x", lst_Value}, kY{"y", lst_Value},
                             kScale{"scale", lst_Value}, kRot{"rot", lst_Value};
  static constexpr lst_Param kParams[] = {kIn, kTex, kX, kY, kScale, kRot};

  ~Zoomer() override;

  static constexpr int32_t kTileSide = 256;

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  PlugIn* in_;
  PlugIn* tex_;
  PlugIn* x_;
  PlugIn* y_;
  PlugIn* scale_;
  PlugIn* rot_;
  Bitmap* scratch_ = nullptr;  // tex rescaled when it answers at another size
};
