// Object: draws an animated 3D mesh from the data archive onto its drawing surface `in` and returns
// that surface. The mesh's pose at key frame `frame` is rotated by the angles a, b, c (radians),
// moved by x, y, z, projected with scale `skew` and drawn in shading mode `type` (0-10; any other
// is the request error "unknown shading"). Modes 6-10 read `tex`, asked at 256 x 256; `bump`
// names an optional height picture whose slopes bend the highlight lookups. A mesh that cannot be
// loaded is the build error "object 'NAME' not found".
//   object(obj=NAME, bump=NAME, in=STREAM, tex=STREAM, x=0, y=0, z=0, rr=255, gg=255, bb=255,
//          a=0, b=0, c=0, skew=128, frame=0, r=50, type=1)
#pragma once

#include <memory>

#include "core/params.h"
#include "core/plugin.h"
#include "render3d/bump.h"
#include "render3d/mesh.h"

class Object : public Stream {
 public:
  explicit Object(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kObj{"obj", lst_Entry, true}, kBump{"bump", lst_Picture}, kIn{"in", lst_Stream},
                             kTex{"tex", lst_Stream}, kX{"x", lst_Value}, kY{"y", lst_Value}, kZ{"z", lst_Value},
                             kRr{"rr", lst_Value}, kGg{"gg", lst_Value}, kBb{"bb", lst_Value}, kA{"a", lst_Value},
                             kB{"b", lst_Value}, kC{"c", lst_Value}, kSkew{"skew", lst_Value},
                             kFrame{"frame", lst_Value}, kR{"r", lst_Value}, kType{"type", lst_Value};
  static constexpr lst_Param kParams[] = {kObj, kBump, kIn, kTex, kX, kY, kZ, kRr, kGg, kBb, kA, kB, kC, kSkew,
                                          kFrame, kR, kType};

  ~Object() override;

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  std::unique_ptr<Mesh> mesh_;
  std::unique_ptr<BumpTable> bump_;  // or none
  PlugIn* in_;
  PlugIn* tex_;
  PlugIn *x_, *y_, *z_;
  PlugIn *rr_, *gg_, *bb_;
  PlugIn *a_, *b_, *c_;
  PlugIn* skew_;
  PlugIn* frame_;
  PlugIn* r_;
  PlugIn* type_;
  Bitmap* scratch_ = nullptr;  // tex rescaled when it answers at another size than 256 x 256
};
