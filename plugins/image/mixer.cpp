// Mixer operations. Sections: the pixel operations and their walker; smoothing; bump lighting and
// mosaic; the operation table; the request.
#include "plugins/image/mixer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/fatal.h"
#include "core/numbers.h"
#include "core/params.h"
#include "platform/bitmap.h"
#include "plugins/image/mixer_kernels.h"

namespace {

struct Pictures {
  Bitmap* d = nullptr;  // drawing surface, the result
  Bitmap* t = nullptr;  // picture drawn from
  Bitmap* b = nullptr;  // height map
  int32_t k = 0;        // strength, passes or block size
  size_t requested = 0; // W * H of the request
};

size_t PixelCount(const Bitmap* bitmap) { return size_t(bitmap->width) * size_t(bitmap->height); }

// ---- Pixel operations -------------------------------------------------------------------------
// One walker applies d = op(d, t) to every pixel both pictures have: the vector kernel of the
// operation first, where the processor has one, then the scalar operation over the rest. The
// scalar arithmetic type holds t * k: 32 bits up to 2^23, 64 beyond (results there only saturate
// or wrap).

using KernelField = MixerKernels::Kernel MixerKernels::*;

template <class Op>
void ForEachPixel(Pictures& p, Op op, KernelField kernel = nullptr) {
  size_t count = std::min(PixelCount(p.d), PixelCount(p.t));
  uint8_t* d = p.d->pixels;
  const uint8_t* t = p.t->pixels;
  const MixerKernels* kernels = mix_Kernels();
  size_t i = (kernel && kernels) ? (kernels->*kernel)(d, t, count, p.k) : 0;
  for (; i < count; i++) d[i] = op(d[i], t[i]);
}

template <class Int>
struct Add {  // min(255, d + ((t * k) >> 8)), low 8 bits
  Int k;
  uint8_t operator()(uint8_t d, uint8_t t) const { return uint8_t(std::min<Int>(255, d + ((t * k) >> 8))); }
};
template <class Int>
struct Subtract {  // max(0, d - ((t * k) >> 8)), low 8 bits
  Int k;
  uint8_t operator()(uint8_t d, uint8_t t) const { return uint8_t(std::max<Int>(0, d - ((t * k) >> 8))); }
};
template <class Int>
struct Fade {  // t + (((d - t) * k) >> 8), low 8 bits: (d - t) * k may be negative
  Int k;
  uint8_t operator()(uint8_t d, uint8_t t) const { return uint8_t(t + (((Int(d) - t) * k) >> 8)); }
};
// Where t is 0 the add adds nothing, so overlay-add (operation 8) is the add itself.
template <class Int>
using OverlayAdd = Add<Int>;
template <class Int>
struct OverlayFade {
  Int k;
  uint8_t operator()(uint8_t d, uint8_t t) const { return t ? Fade<Int>{k}(d, t) : d; }
};

// The vector kernels take the usual strengths 0-256.
template <template <class> class Op, KernelField kKernel>
void WithStrength(Pictures& p) {
  if (std::abs(int64_t(p.k)) < (int64_t(1) << 23))
    ForEachPixel(p, Op<int32_t>{p.k}, (p.k >= 0 && p.k <= 256) ? kKernel : nullptr);
  else
    ForEachPixel(p, Op<int64_t>{p.k});
}

void Copy(Pictures& p) {
  size_t count = std::min({p.requested, PixelCount(p.d), PixelCount(p.t)});
  std::memmove(p.d->pixels, p.t->pixels, count);
}
void Clear(Pictures& p) { std::memset(p.d->pixels, 0, std::min(p.requested, PixelCount(p.d))); }
void Invert(Pictures& p) {
  size_t count = std::min(p.requested, PixelCount(p.d));
  uint8_t* d = p.d->pixels;  // a local pointer: stores through uint8_t* could alias the field
  for (size_t i = 0; i < count; i++) d[i] = uint8_t(~d[i]);
}
void Overlay(Pictures& p) { ForEachPixel(p, [](uint8_t d, uint8_t t) { return t ? t : d; }, &MixerKernels::overlay); }
void Multiply(Pictures& p) {
  ForEachPixel(p, [](uint8_t d, uint8_t t) { return uint8_t((d * t) >> 8); }, &MixerKernels::multiply);
}

// ---- Smoothing --------------------------------------------------------------------------------
// In place, reading values the same pass has already changed: each step updates the pixels at
// i, i + 1 and i + 2 in turn, then moves on by one pixel. A neighbour past the last pixel reads
// as 0; the loops never write outside the picture.

struct Smoother {
  uint8_t* d;
  size_t size;
  int32_t passes;
  uint8_t At(size_t i) const { return i < size ? d[i] : 0; }

  // Runs passes over the steps first..last (inclusive), stride apart, updating from the four
  // neighbours at -far, -near, +near, +far.
  void Run(size_t first, size_t last, size_t stride, size_t nearOffset, size_t farOffset) {
    for (int32_t pass = 0; pass < passes; pass++)
      for (size_t step = first; step <= last; step += stride)
        for (size_t i = step; i < step + 3; i++)
          d[i] = uint8_t((At(i - farOffset) + At(i - nearOffset) + At(i + nearOffset) + At(i + farOffset)) >> 2);
  }
};

void SmoothFourNeighbours(Pictures& p) {  // 21: rows 1 .. H-2, columns 1 .. W-2
  int32_t w = p.d->width, h = p.d->height;
  if (w < 3 || h < 3) return;
  Smoother s{p.d->pixels, PixelCount(p.d), p.k};
  for (int32_t r = 1; r <= h - 2; r++) s.Run(size_t(r) * w + 1, size_t(r) * w + w - 2, 1, 1, size_t(w));
}

void SmoothHorizontal(Pictures& p) {  // 11: rows 0 .. H-1, columns 2 .. W-3
  int32_t w = p.d->width, h = p.d->height;
  if (w < 5) return;
  Smoother s{p.d->pixels, PixelCount(p.d), p.k};
  for (int32_t r = 0; r < h; r++) s.Run(size_t(r) * w + 2, size_t(r) * w + w - 3, 1, 1, 2);
}

void SmoothVertical(Pictures& p) {  // 10: columns 0 .. W-1, rows 2 .. H-3
  int32_t w = p.d->width, h = p.d->height;
  if (h < 5) return;
  Smoother s{p.d->pixels, PixelCount(p.d), p.k};
  for (int32_t c = 0; c < w; c++) s.Run(2 * size_t(w) + c, size_t(h - 3) * w + c, size_t(w), size_t(w), 2 * size_t(w));
}

// ---- Bump lighting and mosaic -----------------------------------------------------------------

uint8_t PixelOrZero(const Bitmap& bitmap, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return 0;
  return bitmap.pixels[y * bitmap.width + x];
}

// 13: the tex picture is a light map looked up where the bump map's slopes displace each pixel.
// bump(x, y) reads the height map: straight from its rows where it has D's size (every read then
// lies inside it), through the edge check otherwise.
template <class BumpAt>
void BumpRows(Bitmap& d, const Bitmap& light, int64_t k, BumpAt bump) {
  // Locals, not fields: the stores into D's rows could otherwise alias them.
  int64_t w = d.width, h = d.height, lightWidth = light.width;
  uint8_t* pixels = d.pixels;
  const uint8_t* lights = light.pixels;
  // Positions outside D or the light map light nothing. A mask, not a branch, makes the choice:
  // on a rough height map displaced positions fall inside and outside at random.
  auto columns = uint64_t(std::min(w, lightWidth)), rows = uint64_t(std::min(h, int64_t(light.height)));
  for (int64_t y = 1; y < h; y++) {
    uint8_t* row = pixels + y * w;
    for (int64_t x = 1; x < w; x++) {
      int64_t c = bump(x, y);
      int64_t u = x + (bump(x - 1, y) - c) * k;
      int64_t v = y + (bump(x, y - 1) - c) * k;
      int64_t inside = -int64_t((uint64_t(u) < columns) & (uint64_t(v) < rows));  // all ones or 0
      int64_t lit = lights[(v * lightWidth + u) & inside] & inside;
      row[x] = uint8_t((row[x] * lit) >> 8);
    }
    if (w > 1) row[0] = row[1];
  }
  if (h > 1) std::memcpy(pixels, pixels + w, size_t(w));
}

void BumpLight(Pictures& p) {
  const Bitmap& b = *p.b;
  const uint8_t* heights = b.pixels;
  int64_t width = b.width;
  if (b.width == p.d->width && b.height == p.d->height)
    BumpRows(*p.d, *p.t, p.k, [heights, width](int64_t x, int64_t y) { return int64_t(heights[y * width + x]); });
  else
    BumpRows(*p.d, *p.t, p.k, [&b](int64_t x, int64_t y) { return int64_t(PixelOrZero(b, x, y)); });
}

// 14: every n x n block of D takes the average of the tex pixels of the same block.
void Mosaic(Pictures& p) {
  Bitmap& d = *p.d;
  int64_t n = p.k > 0 ? p.k : 1;
  for (int64_t top = 0; top < d.height; top += n) {
    int64_t bottom = std::min<int64_t>(d.height, top + n);
    for (int64_t left = 0; left < d.width; left += n) {
      int64_t right = std::min<int64_t>(d.width, left + n);
      // tex pixels outside the tex picture read 0 and add nothing: sum what the block and tex share.
      const Bitmap& t = *p.t;
      int64_t tRight = std::min<int64_t>(right, t.width), tBottom = std::min<int64_t>(bottom, t.height);
      uint64_t sum = 0;
      for (int64_t y = top; y < tBottom; y++)
        for (int64_t x = left; x < tRight; x++) sum += t.pixels[y * t.width + x];
      auto average = uint8_t(sum / uint64_t((bottom - top) * (right - left)));
      for (int64_t y = top; y < bottom; y++) std::memset(d.pixels + y * d.width + left, average, size_t(right - left));
    }
  }
}

// ---- Operation table --------------------------------------------------------------------------

enum Needs : uint8_t { kNeedsTex = 1, kNeedsIn = 2, kNeedsBump = 4, kNeedsStrength = 8 };

struct Operation {
  int32_t code;
  uint8_t needs;          // inputs requested, always in the order tex, in, bump, then int
  void (*apply)(Pictures&);
};

void Nothing(Pictures&) {}

constexpr std::array<Operation, 17> kOperations = {{
    {0, kNeedsIn, Nothing},
    {1, kNeedsTex, Nothing},
    {2, kNeedsTex | kNeedsIn, Copy},
    {3, kNeedsTex | kNeedsIn | kNeedsStrength, WithStrength<Add, &MixerKernels::add>},
    {4, kNeedsTex | kNeedsIn | kNeedsStrength, WithStrength<Fade, &MixerKernels::fade>},
    {5, kNeedsTex | kNeedsIn, Overlay},
    {6, kNeedsTex | kNeedsIn, Multiply},
    {7, kNeedsIn, Clear},
    {8, kNeedsTex | kNeedsIn | kNeedsStrength, WithStrength<OverlayAdd, &MixerKernels::add>},
    {9, kNeedsTex | kNeedsIn | kNeedsStrength, WithStrength<OverlayFade, &MixerKernels::overlayFade>},
    {10, kNeedsIn | kNeedsStrength, SmoothVertical},
    {11, kNeedsIn | kNeedsStrength, SmoothHorizontal},
    {12, kNeedsIn, Invert},
    {13, kNeedsTex | kNeedsIn | kNeedsBump | kNeedsStrength, BumpLight},
    {14, kNeedsTex | kNeedsIn | kNeedsStrength, Mosaic},
    {17, kNeedsTex | kNeedsIn | kNeedsStrength, WithStrength<Subtract, &MixerKernels::subtract>},
    {21, kNeedsIn | kNeedsStrength, SmoothFourNeighbours},
}};

const Operation* FindOperation(int32_t code) {
  for (const Operation& operation : kOperations)
    if (operation.code == code) return &operation;
  return nullptr;
}

}  // namespace

Mixer::Mixer(Definition& built)
    : Stream(built),
      in_(lst_GetStream(built, kIn)),
      tex_(lst_GetStream(built, kTex)),
      bump_(lst_GetStream(built, kBump)),
      op_(lst_GetValue(built, kOp, 2)),
      strength_(lst_GetValue(built, kInt, 0)) {}

Bitmap* Mixer::AnswerStream(int32_t width, int32_t height) {
  const Operation* operation = FindOperation(num_Trunc(op_->RequestValue()));
  if (!operation) plg_RequestError("unknown operation request");
  Pictures p;
  p.requested = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
  if (operation->needs & kNeedsTex) p.t = plg_RequestPicture(*tex_, width, height);
  if (operation->needs & kNeedsIn) p.d = plg_RequestPicture(*in_, width, height);
  if (operation->needs & kNeedsBump) p.b = plg_RequestPicture(*bump_, width, height);
  if (operation->needs & kNeedsStrength) p.k = num_Trunc(strength_->RequestValue());
  operation->apply(p);
  return operation->code == 1 ? p.t : p.d;
}
