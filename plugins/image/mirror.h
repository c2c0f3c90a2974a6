// Mirror: draws its `tex` picture onto the drawing surface `in` with a mirror symmetry.
// level 0: the top half, mirrored about the horizontal centre line (tex W x H/2);
// 1: the left half, mirrored about the vertical centre line (tex W/2 x H); 2: the top-left quarter,
// mirrored both ways (tex W/2 x H/2); 3: upside down; 4: left-right reversed (tex W x H). Halves are
// rounded down: with an odd size the middle row or column keeps what the surface had. Any other
// level is the request error "unknown level request".
//   mirror(in=STREAM, tex=STREAM, level=2)
#pragma once

#include "core/params.h"
#include "core/plugin.h"

class Mirror : public Stream {
 public:
  explicit Mirror(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kIn{"in", lst_Stream}, kTex{"tex", lst_Stream}, kLevel{"level", lst_Value};
  static constexpr lst_Param kParams[] = {kIn, kTex, kLevel};

  ~Mirror() override;

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  PlugIn* in_;
  PlugIn* tex_;
  PlugIn* level_;
  Bitmap* scratch_ = nullptr;  // tex rescaled when it answers at another size
};
