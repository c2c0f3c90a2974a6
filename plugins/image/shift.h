// Shift: draws its `tex` picture onto the drawing surface `in` with the halves cyclically shifted.
// type 0: the rows of the top half rotate left by x1 pixels, those of the bottom half by x2;
// otherwise: the columns of the left half rotate up by y1 rows, those of the right half by y2.
// Amounts wrap into the picture (negative amounts rotate the other way).
//   shift(in=STREAM, tex=STREAM, type=0, x1=0, y1=0, x2=0, y2=0)
#pragma once

#include "core/params.h"
#include "core/plugin.h"

class Shift : public Stream {
 public:
  explicit Shift(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kIn{"in", lst_Stream}, kTex{"tex", lst_Stream}, kType{"type", lst_Value},
                             kX1{"x1", lst_Value}, kX2{"x2", lst_Value}, kY1{"y1", lst_Value}, kY2{"y2", lst_Value};
  static constexpr lst_Param kParams[] = {kIn, kTex, kType, kX1, kX2, kY1, kY2};

  ~Shift() override;

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  PlugIn* in_;
  PlugIn* tex_;
  PlugIn* type_;
  PlugIn* x1_;
  PlugIn* y1_;
  PlugIn* x2_;
  PlugIn* y2_;
  Bitmap* scratch_ = nullptr;  // tex rescaled when it answers at another size
};
