// Two parts: built with TARNU_KERNEL_SET defined (and the matching -m flags), the kernels of one
// instruction set; built plainly, the choice among the sets. Everything in a kernel build has
// internal linkage but its one table, so no instruction of a wider set leaks into code the
// processor may run without it.
#include "plugins/image/mixer_kernels.h"

#if defined(TARNU_KERNEL_SET)

#include <immintrin.h>

namespace {

// ---- The vector of one instruction set ---------------------------------------------------------
// Byte lanes unless the name says 16 (sixteen-bit lanes). Unpacks and packs work within 128-bit
// blocks, so unpacking low and high and packing the two halves again keeps the pixel order.

#if TARNU_KERNEL_BITS == 512
using Vec = __m512i;
#define TARNU_VEC(name) _mm512_##name
#define TARNU_VEC_SI(name) _mm512_##name##_si512
#elif TARNU_KERNEL_BITS == 256
using Vec = __m256i;
#define TARNU_VEC(name) _mm256_##name
#define TARNU_VEC_SI(name) _mm256_##name##_si256
#elif TARNU_KERNEL_BITS == 128
using Vec = __m128i;
#define TARNU_VEC(name) _mm_##name
#define TARNU_VEC_SI(name) _mm_##name##_si128
#else
#error "TARNU_KERNEL_BITS must be 128, 256 or 512"
#endif

Vec Load(const uint8_t* p) { return TARNU_VEC_SI(loadu)(reinterpret_cast<const Vec*>(p)); }
void Store(uint8_t* p, Vec v) { TARNU_VEC_SI(storeu)(reinterpret_cast<Vec*>(p), v); }
Vec Zero() { return TARNU_VEC_SI(setzero)(); }
Vec Set16(int16_t x) { return TARNU_VEC(set1_epi16)(x); }
Vec UnpackLow(Vec a, Vec b) { return TARNU_VEC(unpacklo_epi8)(a, b); }
Vec UnpackHigh(Vec a, Vec b) { return TARNU_VEC(unpackhi_epi8)(a, b); }
Vec PackSigned16(Vec a, Vec b) { return TARNU_VEC(packs_epi16)(a, b); }
Vec PackUnsigned16(Vec a, Vec b) { return TARNU_VEC(packus_epi16)(a, b); }
template <int kBits>
Vec ShiftRightSigned16(Vec a) { return TARNU_VEC(srai_epi16)(a, kBits); }
Vec MultiplyAdd(Vec unsignedPairs, Vec signedWeights) { return TARNU_VEC(maddubs_epi16)(unsignedPairs, signedWeights); }
Vec MultiplyHigh16(Vec a, Vec b) { return TARNU_VEC(mulhi_epu16)(a, b); }
Vec Add(Vec a, Vec b) { return TARNU_VEC(add_epi8)(a, b); }
Vec AddSaturated(Vec a, Vec b) { return TARNU_VEC(adds_epu8)(a, b); }
Vec SubtractSaturated(Vec a, Vec b) { return TARNU_VEC(subs_epu8)(a, b); }
// result where t is not 0, d where it is: a mask register where there are any
Vec WhereNonzero(Vec t, Vec result, Vec d) {
#if TARNU_KERNEL_BITS == 512
  return _mm512_mask_mov_epi8(d, _mm512_test_epi8_mask(t, t), result);
#else
  return TARNU_VEC(blendv_epi8)(result, d, TARNU_VEC(cmpeq_epi8)(t, Zero()));
#endif
}

constexpr size_t kWidth = sizeof(Vec);  // pixels a step

// ---- The one walker -----------------------------------------------------------------------------
// Pictures start on a cache line (bmp_PixelAlignment), so no step splits a load across two.
template <class Kernel>
size_t Walk(uint8_t* d, const uint8_t* t, size_t count, Kernel kernel) {
  size_t done = count - count % kWidth;
  for (size_t i = 0; i < done; i += kWidth) Store(d + i, kernel(Load(d + i), Load(t + i)));
  return done;
}

// ---- The operations ----------------------------------------------------------------------------

// (t * k) >> 8 for k in 0..256: the high halves of the sixteen-bit products (t << 8) * k.
Vec ScaledBy(Vec t, Vec k) {
  Vec low = MultiplyHigh16(UnpackLow(Zero(), t), k);
  Vec high = MultiplyHigh16(UnpackHigh(Zero(), t), k);
  return PackUnsigned16(low, high);
}

struct AddOp {
  Vec k;
  Vec operator()(Vec d, Vec t) const { return AddSaturated(d, ScaledBy(t, k)); }
};
struct SubtractOp {
  Vec k;
  Vec operator()(Vec d, Vec t) const { return SubtractSaturated(d, ScaledBy(t, k)); }
};
struct MultiplyOp {  // (d * t) >> 8 as the high half of (d << 8) * t
  Vec operator()(Vec d, Vec t) const {
    Vec low = MultiplyHigh16(UnpackLow(Zero(), d), UnpackLow(t, Zero()));
    Vec high = MultiplyHigh16(UnpackHigh(Zero(), d), UnpackHigh(t, Zero()));
    return PackUnsigned16(low, high);
  }
};
struct OverlayOp {
  Vec operator()(Vec d, Vec t) const { return WhereNonzero(t, t, d); }
};

// The cross-fade t + (((d - t) * k) >> 8) as one multiply-add of the pixel pairs (t, d) with
// signed byte weights, which must lie within -128..127:
//   k in 0..127:    weights (-k, k) give (d - t) * k; shifted by 8 and added to t;
//   k = 128:        weights (-64, 64) give (d - t) * 64; shifted by 7 and added to t;
//   k in 129..256:  with j = 256 - k, the same fade is d + (((t - d) * j) >> 8): weights (j, -j).
// The sums stay within +-255 * 127, the shifted ones within -128..127, so nothing saturates and
// the last add is exact modulo 256.
template <bool kFromD, int kShift>
struct FadeOp {
  Vec weights;
  Vec operator()(Vec d, Vec t) const {
    Vec low = ShiftRightSigned16<kShift>(MultiplyAdd(UnpackLow(t, d), weights));
    Vec high = ShiftRightSigned16<kShift>(MultiplyAdd(UnpackHigh(t, d), weights));
    return Add(kFromD ? d : t, PackSigned16(low, high));
  }
};
template <bool kFromD, int kShift>
struct OverlayFadeOp {
  Vec weights;
  Vec operator()(Vec d, Vec t) const { return WhereNonzero(t, FadeOp<kFromD, kShift>{weights}(d, t), d); }
};

// Weights of the pair (t, d): t's in the low byte of each sixteen-bit lane, d's in the high byte.
Vec PairWeights(int32_t forT, int32_t forD) { return Set16(int16_t((forD << 8) | (forT & 0xff))); }

template <template <bool, int> class Op>
size_t Fade(uint8_t* d, const uint8_t* t, size_t count, int32_t k) {
  if (k < 128) return Walk(d, t, count, Op<false, 8>{PairWeights(-k, k)});
  if (k == 128) return Walk(d, t, count, Op<false, 7>{PairWeights(-64, 64)});
  return Walk(d, t, count, Op<true, 8>{PairWeights(256 - k, k - 256)});
}

size_t AddKernel(uint8_t* d, const uint8_t* t, size_t count, int32_t k) { return Walk(d, t, count, AddOp{Set16(int16_t(k))}); }
size_t SubtractKernel(uint8_t* d, const uint8_t* t, size_t count, int32_t k) {
  return Walk(d, t, count, SubtractOp{Set16(int16_t(k))});
}
size_t MultiplyKernel(uint8_t* d, const uint8_t* t, size_t count, int32_t) { return Walk(d, t, count, MultiplyOp{}); }
size_t OverlayKernel(uint8_t* d, const uint8_t* t, size_t count, int32_t) { return Walk(d, t, count, OverlayOp{}); }

// The bytes of a vector in reverse order: reversed within each 128-bit block by a byte shuffle,
// then the blocks themselves reversed.
Vec Reversed(Vec v) {
  // Byte indices 15, 14, ..., 0 of each block, as little-endian 32-bit words from the lowest.
  constexpr int32_t k0 = 0x0c0d0e0f, k1 = 0x08090a0b, k2 = 0x04050607, k3 = 0x00010203;
#if TARNU_KERNEL_BITS == 512
  Vec inBlocks = _mm512_shuffle_epi8(v, _mm512_set4_epi32(k3, k2, k1, k0));
  // Masked with every lane kept: GCC 12 warns about the unmasked form's undefined source.
  return _mm512_maskz_shuffle_i64x2(0xff, inBlocks, inBlocks, _MM_SHUFFLE(0, 1, 2, 3));
#elif TARNU_KERNEL_BITS == 256
  Vec inBlocks = _mm256_shuffle_epi8(v, _mm256_setr_epi32(k0, k1, k2, k3, k0, k1, k2, k3));
  return _mm256_permute4x64_epi64(inBlocks, _MM_SHUFFLE(1, 0, 3, 2));
#else
  return _mm_shuffle_epi8(v, _mm_setr_epi32(k0, k1, k2, k3));
#endif
}

size_t ReverseKernel(uint8_t* target, const uint8_t* source, size_t count) {
  size_t done = count - count % kWidth;
  for (size_t x = 0; x < done; x += kWidth) Store(target + x, Reversed(Load(source + count - kWidth - x)));
  return done;
}

}  // namespace

#define TARNU_JOIN2(a, b) a##b
#define TARNU_JOIN(a, b) TARNU_JOIN2(a, b)

extern const MixerKernels TARNU_JOIN(mix_KernelSet_, TARNU_KERNEL_SET);
const MixerKernels TARNU_JOIN(mix_KernelSet_, TARNU_KERNEL_SET) = {
    TARNU_KERNEL_NAME, AddKernel, SubtractKernel, Fade<FadeOp>, Fade<OverlayFadeOp>, MultiplyKernel, OverlayKernel,
    ReverseKernel,
};

#else  // the choice among the sets

#include <cstring>

#if defined(TARNU_MIXER_KERNELS)
extern const MixerKernels mix_KernelSet_avx512, mix_KernelSet_avx2, mix_KernelSet_sse41;
const MixerKernels* const mix_KernelSets[] = {&mix_KernelSet_avx512, &mix_KernelSet_avx2, &mix_KernelSet_sse41, nullptr};

bool mix_Supported(const MixerKernels& kernels) {
  // __builtin_cpu_supports takes only literals; it also checks that the system saves the wider
  // registers.
  // AVX-512 only where the core runs it at full clock: Skylake-X and Cascade Lake lower the clock of
  // everything else after wide multiplies; the cores that do not (Ice Lake, Zen 4 and later) are the
  // ones that also have VBMI2.
  if (std::strcmp(kernels.name, "avx512bw") == 0)
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
  if (std::strcmp(kernels.name, "avx2") == 0) return __builtin_cpu_supports("avx2");
  if (std::strcmp(kernels.name, "sse4.1") == 0) return __builtin_cpu_supports("sse4.1");
  return false;
}
#else
const MixerKernels* const mix_KernelSets[] = {nullptr};
bool mix_Supported(const MixerKernels&) { return false; }
#endif

const MixerKernels* mix_Kernels() {
  static const MixerKernels* const best = [] {
    for (const MixerKernels* const* set = mix_KernelSets; *set; set++)
      if (mix_Supported(**set)) return *set;
    return static_cast<const MixerKernels*>(nullptr);
  }();
  return best;
}

#endif
