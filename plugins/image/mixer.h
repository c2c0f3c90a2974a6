// Mixer: combines two pictures pixel by pixel, or filters one, in place on its drawing surface.
// D is the `in` picture (drawn on and returned), T the `tex` picture, B the `bump` height map, k the
// strength `int=` truncated. Pixels are intensities 0-255; "low 8 bits" means the result is stored
// modulo 256. Operations: 0 none, 1 return tex, 2 copy, 3 add, 4 cross-fade, 5 overlay,
// 6 multiply, 7 clear, 8 overlay-add, 9 overlay-fade, 10/11 vertical/horizontal smoothing,
// 12 invert, 13 bump lighting, 14 mosaic, 17 subtract, 21 four-neighbour smoothing. Any other
// number is the request error "unknown operation request". No operation reads or writes outside
// a picture: the pixel operations cover the pixels both pictures have, and a smoothing neighbour
// past the last pixel reads as 0.
//   mixer(in=STREAM, tex=STREAM, bump=STREAM, op=2, int=0)
#pragma once

#include "core/params.h"
#include "core/plugin.h"

class Mixer : public Stream {
 public:
  explicit Mixer(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kIn{"in", lst_Stream}, kTex{"tex", lst_Stream}, kBump{"bump", lst_Stream},
                             kOp{"op", lst_Value}, kInt{"int", lst_Value};
  static constexpr lst_Param kParams[] = {kIn, kTex, kBump, kOp, kInt};

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  PlugIn* in_;
  PlugIn* tex_;
  PlugIn* bump_;
  PlugIn* op_;
  PlugIn* strength_;
};
