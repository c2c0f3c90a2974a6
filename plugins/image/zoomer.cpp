#include "plugins/image/zoomer.h"

#include <cmath>

#include "core/fixed.h"
#include "core/numbers.h"
#include "core/params.h"
#include "platform/bitmap.h"

namespace {

constexpr double kRadiansPerStep = 0.024543692606171875;  // 2 pi / 256
constexpr double kQuarterTurn = 1.570796326795;

struct Walk {
  Fixed8 start;      // coordinate of the first row's start, before the first step
  Fixed8 perPixel;   // step along a row
  Fixed8 perRow;     // step from one row's start to the next
};

// The walk along one texel axis: `step` per pixel and `across` per row, started so that a w x h
// picture is centred on texel `centre`. Raw 8.8 values.
Walk CentredWalk(int32_t centre, int64_t step, int64_t across, int32_t w, int32_t h) {
  int64_t start = Fixed8::RawOf(int64_t(centre)) - (step * w) / 2 - (across * h) / 2;
  return {Fixed8::FromRaw(start), Fixed8::FromRaw(step), Fixed8::FromRaw(across)};
}

// The u and v walks for a w x h picture centred on texel (x, y); rot counts 256ths of a turn and
// scale is 8.8 (256 shows one texel per pixel).
void SetUp(float rot, int32_t x, int32_t y, int32_t scale, int32_t w, int32_t h, Walk& u, Walk& v) {
  auto a = static_cast<float>(rot * kRadiansPerStep);
  double b = double(a) + kQuarterTurn;
  // The two axes' directions as 8.8 cosines and sines, each truncated on its own.
  int64_t c1 = Fixed8::RawOf(std::cos(double(a))), s1 = Fixed8::RawOf(std::sin(double(a)));
  int64_t s2 = Fixed8::RawOf(std::sin(b)), c2 = Fixed8::RawOf(std::cos(b));
  u = CentredWalk(x, Fixed8::RawProduct(c1, scale), Fixed8::RawProduct(c2, scale), w, h);
  v = CentredWalk(y, Fixed8::RawProduct(s1, scale), Fixed8::RawProduct(s2, scale), w, h);
}

// The walk: steps before it samples, and keeps the low 16 bits of the texel index.
void Draw(const uint8_t* tile, Bitmap& d, Walk u, Walk v) {
  for (int32_t row = 0; row < d.height; row++) {
    Fixed8 pu = u.start, pv = v.start;
    uint8_t* target = d.pixels + size_t(row) * d.width;
    for (int32_t x = 0; x < d.width; x++) {
      pu += u.perPixel;
      pv += v.perPixel;
      target[x] = tile[uint16_t(pu.IntegerBits() + pv.WholeBits())];
    }
    u.start += u.perRow;
    v.start += v.perRow;
  }
}

}  // namespace

Zoomer::Zoomer(Definition& built)
    : Stream(built),
      in_(lst_GetStream(built, kIn)),
      tex_(lst_GetStream(built, kTex)),
      x_(lst_GetValue(built, kX, 0)),
      y_(lst_GetValue(built, kY, 0)),
      scale_(lst_GetValue(built, kScale, 256)),
      rot_(lst_GetValue(built, kRot, 0)) {}

Zoomer::~Zoomer() { bmp_Destroy(scratch_); }

Bitmap* Zoomer::AnswerStream(int32_t width, int32_t height) {
  Bitmap* texture = plg_RequestPicture(*tex_, kTileSide, kTileSide);
  Bitmap* surface = plg_RequestPicture(*in_, width, height);
  float rot = rot_->RequestValue();
  int32_t x = num_Trunc(x_->RequestValue()), y = num_Trunc(y_->RequestValue());
  int32_t scale = num_Trunc(scale_->RequestValue());
  Walk u, v;
  SetUp(rot, x, y, scale, surface->width, surface->height, u, v);
  Draw(bmp_Conform(*texture, kTileSide, kTileSide, scratch_).pixels, *surface, u, v);
  return surface;
}
