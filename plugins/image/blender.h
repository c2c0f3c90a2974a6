// Blender: draws a morphing vector animation from the archive (plugins/image/animation.h) onto its
// drawing surface `in`: every request places the points at the fractional frame, moved by (x, y)
// pixels, then fills each polygon (poly 0 with 255, any other value v blending each pixel p to
// (p + v) >> 1) and outlines it with anti-aliased lines three pixels wide that add the line
// intensity (0: no outline). The surface is not cleared.
//   blender(ani=NAME, ys=1, xs=1, in=STREAM, frame=0, line=0, poly=0, x=0, y=0)
// xs and ys divide the keyframe coordinates once, at load. A missing animation, or one that does
// not fit its counts, stops the build with "animation NAME not found" (or the reason it is broken).
#pragma once

#include "core/params.h"
#include "core/plugin.h"
#include "plugins/image/animation.h"

class Blender : public Stream {
 public:
  explicit Blender(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kAni{"ani", lst_Entry, true}, kYs{"ys", lst_Number}, kXs{"xs", lst_Number},
                             kIn{"in", lst_Stream}, kFrame{"frame", lst_Value}, kLine{"line", lst_Value},
                             kPoly{"poly", lst_Value}, kX{"x", lst_Value}, kY{"y", lst_Value};
  static constexpr lst_Param kParams[] = {kAni, kYs, kXs, kIn, kFrame, kLine, kPoly, kX, kY};

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  Animation animation_;
  PlugIn* in_;
  PlugIn* frame_;
  PlugIn* line_;
  PlugIn* poly_;
  PlugIn* x_;
  PlugIn* y_;
};
