// Mixer operations. Sections: the pixel operations and their walker; smoothing; bump lighting and
// mosaic; the operation table; the request.
#include "plugins/image/mixer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/fatal.h"
#include "core/numbers.h"
#include "core/params.h"
#include "platform/bitmap.h"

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
// One walker applies d = op(d, t) to every pixel both pictures have. The arithmetic type is the
// narrowest that holds t * k: 16 bits for the usual strengths 0-256 (eight pixels to a vector
// register), 32 up to 2^23, 64 beyond (results there only saturate or wrap).

// GCC builds the walker twice, for AVX2 and for any x86-64, and the loader picks the one the
// processor runs; clang does not multiversion templates and builds it once.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define TARNU_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define TARNU_PIXEL_LOOP
#endif

template <class Op>
TARNU_PIXEL_LOOP void ForEachPixel(Pictures& p, Op op) {
  size_t count = std::min(PixelCount(p.d), PixelCount(p.t));
  uint8_t* d = p.d->pixels;
  const uint8_t* t = p.t->pixels;
  for (size_t i = 0; i < count; i++) d[i] = op(d[i], t[i]);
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

// For strengths 0-256, (t * k) >> 8 is the high half of the 16-bit product (t << 8) * k: one
// vector multiply-high for eight or sixteen pixels.
inline uint8_t ScaledBy(uint8_t t, uint16_t k) { return uint8_t((uint32_t(uint16_t(t << 8)) * k) >> 16); }

template <>
struct Add<uint16_t> {
  uint16_t k;
  uint8_t operator()(uint8_t d, uint8_t t) const {
    auto sum = uint8_t(d + ScaledBy(t, k));  // a wrapped sum is smaller than d: saturate
    return sum < d ? uint8_t(255) : sum;
  }
};

template <>
struct Subtract<uint16_t> {
  uint16_t k;
  uint8_t operator()(uint8_t d, uint8_t t) const {
    uint8_t scaled = ScaledBy(t, k);
    return uint8_t(d > scaled ? d - scaled : 0);
  }
};

template <class Int>
struct Fade {  // t + (((d - t) * k) >> 8), low 8 bits: (d - t) * k may be negative
  using Signed = std::conditional_t<std::is_same_v<Int, uint16_t>, int32_t, Int>;
  Int k;
  uint8_t operator()(uint8_t d, uint8_t t) const { return uint8_t(t + (((Signed(d) - t) * Signed(k)) >> 8)); }
};
// ((d - t) * k) >> 8 as the high half of the signed 16-bit product ((d - t) << 7) * (k << 1).
template <>
struct Fade<uint16_t> {
  uint16_t k;
  uint8_t operator()(uint8_t d, uint8_t t) const {
    auto difference = int16_t((d - t) * 128);
    auto twice = int16_t(k * 2);
    return uint8_t(t + int16_t((int32_t(difference) * twice) >> 16));
  }
};

// Where t is 0 the add adds nothing, so overlay-add (operation 8) is the add itself.
template <class Int>
using OverlayAdd = Add<Int>;

template <class Int>
struct OverlayFade {  // computed everywhere, kept where t is not 0: a blend, not a branch
  Int k;
  uint8_t operator()(uint8_t d, uint8_t t) const {
    uint8_t faded = Fade<Int>{k}(d, t);
    return t ? faded : d;
  }
};

// ---- AVX2 kernels ------------------------------------------------------------------------------
// The 16-bit operations above, 32 pixels at a time, where the processor has AVX2: multiply-high
// on 16-bit lanes and saturating byte arithmetic give exactly the scalar results. The unpacks and
// the pack both work within 128-bit halves, so pixel order is kept.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARNU_HAVE_AVX2_KERNELS 1
#define TARNU_AVX2 __attribute__((target("avx2")))

bool HaveAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

// (t * k) >> 8 for 32 pixels: the high halves of (t << 8) * k, k in 0..256 in every 16-bit lane.
TARNU_AVX2 inline __m256i ScaledBy32(__m256i t, __m256i k) {
  __m256i zero = _mm256_setzero_si256();
  __m256i low = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, t), k);
  __m256i high = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, t), k);
  return _mm256_packus_epi16(low, high);
}

struct AddKernel {  // lanes: k
  static int16_t Lane(int32_t k) { return int16_t(k); }
  TARNU_AVX2 __m256i operator()(__m256i d, __m256i t, __m256i k) const { return _mm256_adds_epu8(d, ScaledBy32(t, k)); }
};
struct SubtractKernel {  // lanes: k
  static int16_t Lane(int32_t k) { return int16_t(k); }
  TARNU_AVX2 __m256i operator()(__m256i d, __m256i t, __m256i k) const { return _mm256_subs_epu8(d, ScaledBy32(t, k)); }
};
// t + (((d - t) * k) >> 8) as t + the high half of ((d - t) << 7) * (k << 1), signed.
TARNU_AVX2 inline __m256i Fade16(__m256i d16, __m256i t16, __m256i twiceK) {
  __m256i difference = _mm256_slli_epi16(_mm256_sub_epi16(d16, t16), 7);
  return _mm256_add_epi16(t16, _mm256_mulhi_epi16(difference, twiceK));
}
struct FadeKernel {  // lanes: 2k
  static int16_t Lane(int32_t k) { return int16_t(2 * k); }
  TARNU_AVX2 __m256i operator()(__m256i d, __m256i t, __m256i twiceK) const {
    __m256i zero = _mm256_setzero_si256();
    __m256i low = Fade16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(t, zero), twiceK);
    __m256i high = Fade16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(t, zero), twiceK);
    return _mm256_packus_epi16(low, high);  // the fade stays within 0..255: the pack is exact
  }
};
struct OverlayFadeKernel {  // lanes: 2k; the fade where t is not 0
  static int16_t Lane(int32_t k) { return FadeKernel::Lane(k); }
  TARNU_AVX2 __m256i operator()(__m256i d, __m256i t, __m256i twiceK) const {
    __m256i empty = _mm256_cmpeq_epi8(t, _mm256_setzero_si256());
    return _mm256_blendv_epi8(FadeKernel{}(d, t, twiceK), d, empty);
  }
};
struct MultiplyKernel {  // (d * t) >> 8 as the high half of (d << 8) * t
  TARNU_AVX2 __m256i operator()(__m256i d, __m256i t, __m256i) const {
    __m256i zero = _mm256_setzero_si256();
    __m256i low = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, d), _mm256_unpacklo_epi8(t, zero));
    __m256i high = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, d), _mm256_unpackhi_epi8(t, zero));
    return _mm256_packus_epi16(low, high);
  }
};

// The one vector walker: 32 pixels a step, the rest through the scalar operation.
template <class Kernel, class Op>
TARNU_AVX2 void ForEachPixelAvx2(Pictures& p, Kernel kernel, Op op, int16_t lane) {
  size_t count = std::min(PixelCount(p.d), PixelCount(p.t));
  uint8_t* d = p.d->pixels;
  const uint8_t* t = p.t->pixels;
  __m256i lanes = _mm256_set1_epi16(lane);
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {  // two independent steps let the multiplies overlap
    __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i));
    __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 32));
    __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), kernel(d0, t0, lanes));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), kernel(d1, t1, lanes));
  }
  for (; i + 32 <= count; i += 32) {
    __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    __m256i tv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), kernel(dv, tv, lanes));
  }
  for (; i < count; i++) d[i] = op(d[i], t[i]);
}
#endif

// The AVX2 kernel of each strength operation, where it has one.
template <template <class> class Op>
struct KernelOf {
  using type = void;
};
#ifdef TARNU_HAVE_AVX2_KERNELS
template <> struct KernelOf<Add> { using type = AddKernel; };
template <> struct KernelOf<Subtract> { using type = SubtractKernel; };
template <> struct KernelOf<Fade> { using type = FadeKernel; };
template <> struct KernelOf<OverlayFade> { using type = OverlayFadeKernel; };
#endif

template <template <class> class Op>
void WithStrength(Pictures& p) {
  if (p.k >= 0 && p.k <= 256) {
    using Kernel = typename KernelOf<Op>::type;
#ifdef TARNU_HAVE_AVX2_KERNELS
    if constexpr (!std::is_void_v<Kernel>) {
      if (HaveAvx2()) return ForEachPixelAvx2(p, Kernel{}, Op<uint16_t>{uint16_t(p.k)}, Kernel::Lane(p.k));
    }
#endif
    ForEachPixel(p, Op<uint16_t>{uint16_t(p.k)});
  } else if (std::abs(int64_t(p.k)) < (int64_t(1) << 23)) {
    ForEachPixel(p, Op<int32_t>{p.k});
  } else {
    ForEachPixel(p, Op<int64_t>{p.k});
  }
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
void Overlay(Pictures& p) { ForEachPixel(p, [](uint8_t d, uint8_t t) { return t ? t : d; }); }
void Multiply(Pictures& p) {
  auto multiply = [](uint8_t d, uint8_t t) { return uint8_t((d * t) >> 8); };
#ifdef TARNU_HAVE_AVX2_KERNELS
  if (HaveAvx2()) return ForEachPixelAvx2(p, MultiplyKernel{}, multiply, 0);
#endif
  ForEachPixel(p, multiply);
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
void BumpLight(Pictures& p) {
  Bitmap& d = *p.d;
  for (int32_t y = 1; y < d.height; y++) {
    for (int32_t x = 1; x < d.width; x++) {
      int64_t c = PixelOrZero(*p.b, x, y);
      int64_t u = x + (PixelOrZero(*p.b, x - 1, y) - c) * p.k;
      int64_t v = y + (PixelOrZero(*p.b, x, y - 1) - c) * p.k;
      uint8_t light = (u < d.width && v < d.height) ? PixelOrZero(*p.t, u, v) : 0;
      d.at(x, y) = uint8_t((d.at(x, y) * light) >> 8);
    }
    d.at(0, y) = d.at(1, y);
  }
  if (d.height > 1) std::memcpy(d.pixels, d.pixels + d.width, size_t(d.width));
}

// 14: every n x n block of D takes the average of the tex pixels of the same block.
void Mosaic(Pictures& p) {
  Bitmap& d = *p.d;
  int64_t n = p.k > 0 ? p.k : 1;
  for (int64_t top = 0; top < d.height; top += n) {
    int64_t bottom = std::min<int64_t>(d.height, top + n);
    for (int64_t left = 0; left < d.width; left += n) {
      int64_t right = std::min<int64_t>(d.width, left + n);
      uint64_t sum = 0;
      for (int64_t y = top; y < bottom; y++)
        for (int64_t x = left; x < right; x++) sum += PixelOrZero(*p.t, x, y);
      auto average = uint8_t(sum / uint64_t((bottom - top) * (right - left)));
      for (int64_t y = top; y < bottom; y++) std::memset(d.pixels + y * d.width + left, average, size_t(right - left));
    }
  }
}

// ---- Operation table --------------------------------------------------------------------------

enum Needs : uint8_t { kTex = 1, kIn = 2, kBump = 4, kStrength = 8 };

struct Operation {
  int32_t code;
  uint8_t needs;          // inputs requested, always in the order tex, in, bump, then int
  void (*apply)(Pictures&);
};

void Nothing(Pictures&) {}

constexpr std::array<Operation, 17> kOperations = {{
    {0, kIn, Nothing},
    {1, kTex, Nothing},
    {2, kTex | kIn, Copy},
    {3, kTex | kIn | kStrength, WithStrength<Add>},
    {4, kTex | kIn | kStrength, WithStrength<Fade>},
    {5, kTex | kIn, Overlay},
    {6, kTex | kIn, Multiply},
    {7, kIn, Clear},
    {8, kTex | kIn | kStrength, WithStrength<OverlayAdd>},
    {9, kTex | kIn | kStrength, WithStrength<OverlayFade>},
    {10, kIn | kStrength, SmoothVertical},
    {11, kIn | kStrength, SmoothHorizontal},
    {12, kIn, Invert},
    {13, kTex | kIn | kBump | kStrength, BumpLight},
    {14, kTex | kIn | kStrength, Mosaic},
    {17, kTex | kIn | kStrength, WithStrength<Subtract>},
    {21, kIn | kStrength, SmoothFourNeighbours},
}};

const Operation* FindOperation(int32_t code) {
  for (const Operation& operation : kOperations)
    if (operation.code == code) return &operation;
  return nullptr;
}

}  // namespace

Mixer::Mixer(Definition& built)
    : Stream(built),
      in_(lst_GetStream(built, " in=")),
      tex_(lst_GetStream(built, " tex=")),
      bump_(lst_GetStream(built, " bump=")),
      op_(lst_GetValue(built, " op=", 2)),
      strength_(lst_GetValue(built, " Int=", 0)) {}

Bitmap* Mixer::AnswerStream(int32_t width, int32_t height) {
  const Operation* operation = FindOperation(num_Trunc(op_->RequestValue()));
  if (!operation) plg_RequestError("unknown operation request");
  Pictures p;
  p.requested = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
  if (operation->needs & kTex) p.t = plg_RequestPicture(*tex_, width, height);
  if (operation->needs & kIn) p.d = plg_RequestPicture(*in_, width, height);
  if (operation->needs & kBump) p.b = plg_RequestPicture(*bump_, width, height);
  if (operation->needs & kStrength) p.k = num_Trunc(strength_->RequestValue());
  operation->apply(p);
  return operation->code == 1 ? p.t : p.d;
}
