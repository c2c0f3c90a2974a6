// Two parts: built with TARNU_SPAN_SET defined (and the matching -m flags, and no contraction of
// multiplies and adds, so the depths round as the scalar runs' do), the kernels of one instruction
// set; built plainly, the choice among the sets. Everything in a kernel build has internal linkage
// but its one table and uses nothing but intrinsics, so no instruction of a wider set leaks into
// code the processor may run without it.
#include "render3d/scene_kernels.h"

#if defined(TARNU_SPAN_SET)

#include <immintrin.h>

namespace {

// One lightmapped run: its length and its lightmap position and step.
struct MappedRun {
  int32_t count, u, du, v, dv;
};

#if TARNU_SPAN_BITS == 512
// ---- AVX-512: one run is one vector of 16 lanes; masks pick the run's pixels and the seen ones --

struct Lanes {
  __m512 index = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i indexInt = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
};

// Writes the depth of the run's pixels in front of what the buffer holds; returns those pixels.
__mmask16 DepthTest(const SpanRun& run, float* depth, __m512 qdx, const Lanes& lanes) {
  auto inRun = __mmask16((1u << run.count) - 1);
  __m512 q = _mm512_add_ps(_mm512_set1_ps(run.q), _mm512_mul_ps(lanes.index, qdx));
  __m512 old = _mm512_maskz_loadu_ps(inRun, depth);
  __mmask16 seen = _mm512_mask_cmp_ps_mask(inRun, q, old, _CMP_LT_OQ);
  _mm512_mask_storeu_ps(depth, seen, q);
  return seen;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// 64 bytes of the picture from texel `at`, those beyond it masked off (none where the picture
// holds them all).
struct WholePieces {
  const uint8_t* texels;
  __m512i operator()(int32_t at) const { return _mm512_loadu_si512(texels + at); }
};
struct MaskedPieces {
  const uint8_t* texels;
  int32_t size;
  __m512i operator()(int32_t at) const {
    if (at >= size) return _mm512_setzero_si512();
    int32_t available = size - at;
    __mmask64 inside = available >= 64 ? ~__mmask64(0) : (__mmask64(1) << available) - 1;
    return _mm512_maskz_loadu_epi8(inside, texels + at);
  }
};

// Bytes `picks` (0 .. 127) of the 128 bytes of the picture from texel `first`.
template <class Pieces>
__m128i Stretch(Pieces piece, int32_t first, __m128i picks) {
  __m512i index = _mm512_castsi128_si512(picks);
  return _mm512_castsi512_si128(_mm512_permutex2var_epi8(piece(first), index, piece(first + 64)));
}

// Bytes `picks` of the pieces of rows first, first + width, ...: bits 6 and 7 of a pick choose the
// row (the upper two only for more than two rows).
template <class Pieces>
__m128i Picked(Pieces piece, int32_t first, int32_t width, int32_t rows, __m128i picks) {
  __m512i index = _mm512_castsi128_si512(picks);
  __m128i texels = _mm512_castsi512_si128(_mm512_permutex2var_epi8(piece(first), index, piece(first + width)));
  if (rows <= 2) return texels;
  __m128i lower =
      _mm512_castsi512_si128(_mm512_permutex2var_epi8(piece(first + 2 * width), index, piece(first + 3 * width)));
  return _mm_mask_blend_epi8(_mm_movepi8_mask(picks), texels, lower);
}

// Texels by byte permutes where the run keeps to columns that do not wrap and to rows near each
// other. Where its texels lie within 128 bytes of the picture (one row, or a few of a narrow
// picture), lane i picks its byte from those; otherwise, within four rows and 64 columns, 64 bytes
// of each row are loaded and lane i picks byte (column - first column) of the piece of its row.
// Bytes beyond the picture are masked off. False where the run strays further; the texels then
// come one by one.
bool NearbyTexels(const MappedRun& run, const SpanLightmap& map, __m512i row, __m512i column, __m128i& texels) {
  int32_t last = run.count - 1;
  auto uLast = int32_t(uint32_t(run.u) + uint32_t(last) * uint32_t(run.du));
  auto vLast = int32_t(uint32_t(run.v) + uint32_t(last) * uint32_t(run.dv));
  int32_t c0 = run.u >> 16, c1 = uLast >> 16;
  int32_t low = c0 < c1 ? c0 : c1, high = c0 < c1 ? c1 : c0;
  if ((low >> map.widthShift) != (high >> map.widthShift)) return false;
  int32_t r0 = Clamp(run.v >> 16, 0, map.lastRow), r1 = Clamp(vLast >> 16, 0, map.lastRow);
  int32_t top = r0 < r1 ? r0 : r1, rows = (r0 < r1 ? r1 - r0 : r0 - r1) + 1;
  int32_t firstColumn = low & map.columnMask, first = (top << map.widthShift) + firstColumn;
  __m512i across = _mm512_sub_epi32(column, _mm512_set1_epi32(firstColumn));
  __m512i down = _mm512_sub_epi32(row, _mm512_set1_epi32(top));
  if (((rows - 1) << map.widthShift) + (high - low) < 128) {
    __m512i rowStart = _mm512_sll_epi32(down, _mm_cvtsi32_si128(map.widthShift));
    __m128i picks = _mm512_cvtepi32_epi8(_mm512_add_epi32(across, rowStart));
    texels = first + 128 <= map.size ? Stretch(WholePieces{map.texels}, first, picks)
                                     : Stretch(MaskedPieces{map.texels, map.size}, first, picks);
    return true;
  }
  if (high - low >= 64 || rows > 4) return false;
  __m128i picks = _mm512_cvtepi32_epi8(_mm512_add_epi32(across, _mm512_slli_epi32(down, 6)));  // 0 .. 255
  int32_t width = 1 << map.widthShift, lastPiece = first + (rows > 2 ? 3 : 1) * width;
  texels = lastPiece + 64 <= map.size ? Picked(WholePieces{map.texels}, first, width, rows, picks)
                                      : Picked(MaskedPieces{map.texels, map.size}, first, width, rows, picks);
  return true;
}

// The texels of the seen pixels. A gather reads four bytes: a texel among the last three is read
// with the three before it and shifted down.
__m128i Texels(const MappedRun& run, const SpanLightmap& map, __mmask16 seen, const Lanes& lanes) {
  __m512i u = _mm512_add_epi32(_mm512_set1_epi32(run.u), _mm512_mullo_epi32(lanes.indexInt, _mm512_set1_epi32(run.du)));
  __m512i v = _mm512_add_epi32(_mm512_set1_epi32(run.v), _mm512_mullo_epi32(lanes.indexInt, _mm512_set1_epi32(run.dv)));
  __m512i row = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(v, 16), _mm512_setzero_si512()),
                                 _mm512_set1_epi32(map.lastRow));
  __m512i column = _mm512_and_si512(_mm512_srai_epi32(u, 16), _mm512_set1_epi32(map.columnMask));
  __m128i texels;
  if (NearbyTexels(run, map, row, column, texels)) return texels;
  __m512i at = _mm512_add_epi32(_mm512_sll_epi32(row, _mm_cvtsi32_si128(map.widthShift)), column);
  __m512i safe = _mm512_min_epi32(at, _mm512_set1_epi32(map.size - 4));
  __m512i words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), seen, safe, map.texels, 1);
  return _mm512_cvtepi32_epi8(_mm512_srlv_epi32(words, _mm512_slli_epi32(_mm512_sub_epi32(at, safe), 3)));
}

// The job and the lightmap are copied (here and in the other kernels) so that the compiler knows
// the pixel stores leave them be.
void LightmapRuns(const SpanJob& jobIn, const SpanMapping& mappingIn, const SpanLightmap& mapIn) {
  const SpanJob job = jobIn;
  const SpanMapping mapping = mappingIn;
  const SpanLightmap map = mapIn;
  Lanes lanes;
  __m512 qdx = _mm512_set1_ps(job.qdx);
  for (int32_t r = 0; r < job.runCount; r++) {
    const SpanRun run = job.runs[r];
    __mmask16 seen = DepthTest(run, job.depth + run.at, qdx, lanes);
    if (!seen) continue;
    MappedRun mapped{run.count, mapping.u[r], mapping.du[r], mapping.v[r], mapping.dv[r]};
    _mm_mask_storeu_epi8(job.pixels + run.at, seen, Texels(mapped, map, seen, lanes));
  }
}

void DepthRuns(const SpanJob& jobIn) {
  const SpanJob job = jobIn;
  Lanes lanes;
  __m512 qdx = _mm512_set1_ps(job.qdx);
  for (int32_t r = 0; r < job.runCount; r++) DepthTest(job.runs[r], job.depth + job.runs[r].at, qdx, lanes);
}

// The exact positions of 16 ends (those of lanes) at once. Products beyond the 32-bit range
// convert to INT32_MIN, which is right for those below it only.
void Exact(const SpanEnds& ends, int32_t k, __mmask16 lanes, __m512i& u, __m512i& v) {
  const __m512 limit = _mm512_set1_ps(2147483648.0f);
  auto fixed = [&limit](__m512 scaled) {
    __m512i raw = _mm512_cvttps_epi32(scaled);
    raw = _mm512_mask_mov_epi32(raw, _mm512_cmp_ps_mask(scaled, limit, _CMP_GE_OQ), _mm512_set1_epi32(INT32_MAX));
    return _mm512_mask_mov_epi32(raw, _mm512_cmp_ps_mask(scaled, scaled, _CMP_UNORD_Q), _mm512_setzero_si512());
  };
  __m512 scale = _mm512_div_ps(_mm512_set1_ps(65536.0f), _mm512_mask_loadu_ps(_mm512_set1_ps(1.0f), lanes, ends.q + k));
  u = fixed(_mm512_mul_ps(_mm512_maskz_loadu_ps(lanes, ends.uq + k), scale));
  v = fixed(_mm512_mul_ps(_mm512_maskz_loadu_ps(lanes, ends.vq + k), scale));
}

// (to - from) / 16 rounded toward zero, though the difference may need 33 bits: the difference of
// the sixteenths, less one where the low four bits borrow, plus one where a negative quotient is
// not whole.
__m512i WholeRunStep(__m512i from, __m512i to) {
  const __m512i fifteen = _mm512_set1_epi32(15), one = _mm512_set1_epi32(1);
  __m512i step = _mm512_sub_epi32(_mm512_srai_epi32(to, 4), _mm512_srai_epi32(from, 4));
  __m512i lowTo = _mm512_and_si512(to, fifteen), lowFrom = _mm512_and_si512(from, fifteen);
  step = _mm512_mask_sub_epi32(step, _mm512_cmplt_epi32_mask(lowTo, lowFrom), step, one);
  __mmask16 inexactNegative = _mm512_cmplt_epi32_mask(to, from) & _mm512_cmpneq_epi32_mask(lowTo, lowFrom);
  return _mm512_mask_add_epi32(step, inexactNegative, step, one);
}

void MapRuns(const SpanEnds& starts, const SpanEnds& ends, int32_t count, const SpanMapping& mapping, int32_t* uEnd,
             int32_t* vEnd) {
  for (int32_t k = 0; k < count; k += 16) {
    int32_t left = count - k;
    auto lanes = __mmask16(left >= 16 ? 0xFFFF : (1u << left) - 1);
    __m512i u0, v0, u1, v1;
    Exact(starts, k, lanes, u0, v0);
    Exact(ends, k, lanes, u1, v1);
    _mm512_mask_storeu_epi32(mapping.u + k, lanes, u0);
    _mm512_mask_storeu_epi32(mapping.du + k, lanes, WholeRunStep(u0, u1));
    _mm512_mask_storeu_epi32(uEnd + k, lanes, u1);
    _mm512_mask_storeu_epi32(mapping.v + k, lanes, v0);
    _mm512_mask_storeu_epi32(mapping.dv + k, lanes, WholeRunStep(v0, v1));
    _mm512_mask_storeu_epi32(vEnd + k, lanes, v1);
  }
}

void FlatRuns(const SpanJob& jobIn, uint8_t colour) {
  const SpanJob job = jobIn;
  Lanes lanes;
  __m512 qdx = _mm512_set1_ps(job.qdx);
  __m128i fill = _mm_set1_epi8(char(colour));
  for (int32_t r = 0; r < job.runCount; r++) {
    const SpanRun run = job.runs[r];
    _mm_mask_storeu_epi8(job.pixels + run.at, DepthTest(run, job.depth + run.at, qdx, lanes), fill);
  }
}

#elif TARNU_SPAN_BITS == 256
// ---- AVX2: one run is two vectors of 8 lanes; lane masks are vectors, bytes go out one by one
// unless all eight are seen -----------------------------------------------------------------------

struct Lanes {
  __m256 index[2] = {_mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7), _mm256_setr_ps(8, 9, 10, 11, 12, 13, 14, 15)};
  __m256i indexInt[2] = {_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15)};
  __m256i first8 = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
};

// Half h of the run: writes the depth of the pixels in front; returns them as bits.
unsigned DepthTest(const SpanRun& run, float* depth, __m256 qdx, const Lanes& lanes, int h) {
  __m256i inRun = _mm256_cmpgt_epi32(_mm256_set1_epi32(run.count - 8 * h), lanes.first8);
  __m256 q = _mm256_add_ps(_mm256_set1_ps(run.q), _mm256_mul_ps(lanes.index[h], qdx));
  __m256 old = _mm256_maskload_ps(depth, inRun);
  __m256i seen = _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(q, old, _CMP_LT_OQ)), inRun);
  _mm256_maskstore_ps(depth, seen, q);
  return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(seen)));
}

// The low bytes of the eight lanes, lane 0 lowest.
uint64_t LowBytes(__m256i words) {
  const __m256i pick = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, pick), _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1));
  return uint64_t(_mm_cvtsi128_si64(_mm256_castsi256_si128(packed)));
}

// Byte i of bytes to pixel i where bit i is set.
void Store(uint8_t* pixels, unsigned bits, uint64_t bytes) {
  if (bits == 0xFF) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels), _mm_cvtsi64_si128(int64_t(bytes)));
    return;
  }
  for (; bits; bits &= bits - 1) {
    int i = __builtin_ctz(bits);
    pixels[i] = uint8_t(bytes >> (8 * i));
  }
}

// The texels of half h of the run at the lanes of bits. A gather reads four bytes: a texel among
// the last three is read with the three before it and shifted down.
uint64_t Texels(const MappedRun& run, const SpanLightmap& map, unsigned bits, const Lanes& lanes, int h) {
  __m256i seen = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int(bits)), lanes.bits), lanes.bits);
  __m256i u = _mm256_add_epi32(_mm256_set1_epi32(run.u), _mm256_mullo_epi32(lanes.indexInt[h], _mm256_set1_epi32(run.du)));
  __m256i v = _mm256_add_epi32(_mm256_set1_epi32(run.v), _mm256_mullo_epi32(lanes.indexInt[h], _mm256_set1_epi32(run.dv)));
  __m256i row = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(v, 16), _mm256_setzero_si256()),
                                 _mm256_set1_epi32(map.lastRow));
  __m256i column = _mm256_and_si256(_mm256_srai_epi32(u, 16), _mm256_set1_epi32(map.columnMask));
  __m256i at = _mm256_add_epi32(_mm256_sll_epi32(row, _mm_cvtsi32_si128(map.widthShift)), column);
  __m256i safe = _mm256_min_epi32(at, _mm256_set1_epi32(map.size - 4));
  __m256i words = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(map.texels), safe, seen, 1);
  return LowBytes(_mm256_srlv_epi32(words, _mm256_slli_epi32(_mm256_sub_epi32(at, safe), 3)));
}

void LightmapRuns(const SpanJob& job, const SpanMapping& mapping, const SpanLightmap& map) {
  Lanes lanes;
  __m256 qdx = _mm256_set1_ps(job.qdx);
  for (int32_t r = 0; r < job.runCount; r++) {
    const SpanRun& run = job.runs[r];
    MappedRun mapped{run.count, mapping.u[r], mapping.du[r], mapping.v[r], mapping.dv[r]};
    for (int h = 0; h < 2 && run.count > 8 * h; h++) {
      unsigned bits = DepthTest(run, job.depth + run.at + 8 * h, qdx, lanes, h);
      if (bits) Store(job.pixels + run.at + 8 * h, bits, Texels(mapped, map, bits, lanes, h));
    }
  }
}

void DepthRuns(const SpanJob& job) {
  Lanes lanes;
  __m256 qdx = _mm256_set1_ps(job.qdx);
  for (int32_t r = 0; r < job.runCount; r++)
    for (int h = 0; h < 2 && job.runs[r].count > 8 * h; h++)
      DepthTest(job.runs[r], job.depth + job.runs[r].at + 8 * h, qdx, lanes, h);
}

// The exact positions of 8 ends (those of lanes) at once. Products beyond the 32-bit range
// convert to INT32_MIN, which is right for those below it only.
void Exact(const SpanEnds& ends, int32_t k, __m256i lanes, __m256i& u, __m256i& v) {
  const __m256 limit = _mm256_set1_ps(2147483648.0f);
  auto fixed = [&limit](__m256 scaled) {
    __m256i raw = _mm256_cvttps_epi32(scaled);
    __m256i above = _mm256_castps_si256(_mm256_cmp_ps(scaled, limit, _CMP_GE_OQ));
    raw = _mm256_blendv_epi8(raw, _mm256_set1_epi32(INT32_MAX), above);
    return _mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(scaled, scaled, _CMP_UNORD_Q)), raw);
  };
  __m256 q = _mm256_blendv_ps(_mm256_set1_ps(1.0f), _mm256_maskload_ps(ends.q + k, lanes), _mm256_castsi256_ps(lanes));
  __m256 scale = _mm256_div_ps(_mm256_set1_ps(65536.0f), q);
  u = fixed(_mm256_mul_ps(_mm256_maskload_ps(ends.uq + k, lanes), scale));
  v = fixed(_mm256_mul_ps(_mm256_maskload_ps(ends.vq + k, lanes), scale));
}

// (to - from) / 16 rounded toward zero, though the difference may need 33 bits: the difference of
// the sixteenths, less one where the low four bits borrow, plus one where a negative quotient is
// not whole (comparisons give -1 for true).
__m256i WholeRunStep(__m256i from, __m256i to) {
  const __m256i fifteen = _mm256_set1_epi32(15);
  __m256i step = _mm256_sub_epi32(_mm256_srai_epi32(to, 4), _mm256_srai_epi32(from, 4));
  __m256i lowTo = _mm256_and_si256(to, fifteen), lowFrom = _mm256_and_si256(from, fifteen);
  step = _mm256_add_epi32(step, _mm256_cmpgt_epi32(lowFrom, lowTo));
  __m256i inexactNegative = _mm256_andnot_si256(_mm256_cmpeq_epi32(lowTo, lowFrom), _mm256_cmpgt_epi32(from, to));
  return _mm256_sub_epi32(step, inexactNegative);
}

void MapRuns(const SpanEnds& starts, const SpanEnds& ends, int32_t count, const SpanMapping& mapping, int32_t* uEnd,
             int32_t* vEnd) {
  const __m256i first8 = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int32_t k = 0; k < count; k += 8) {
    __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - k), first8);
    __m256i u0, v0, u1, v1;
    Exact(starts, k, lanes, u0, v0);
    Exact(ends, k, lanes, u1, v1);
    _mm256_maskstore_epi32(mapping.u + k, lanes, u0);
    _mm256_maskstore_epi32(mapping.du + k, lanes, WholeRunStep(u0, u1));
    _mm256_maskstore_epi32(uEnd + k, lanes, u1);
    _mm256_maskstore_epi32(mapping.v + k, lanes, v0);
    _mm256_maskstore_epi32(mapping.dv + k, lanes, WholeRunStep(v0, v1));
    _mm256_maskstore_epi32(vEnd + k, lanes, v1);
  }
}

void FlatRuns(const SpanJob& job, uint8_t colour) {
  Lanes lanes;
  __m256 qdx = _mm256_set1_ps(job.qdx);
  uint64_t fill = colour * 0x0101010101010101ull;
  for (int32_t r = 0; r < job.runCount; r++) {
    const SpanRun& run = job.runs[r];
    for (int h = 0; h < 2 && run.count > 8 * h; h++)
      Store(job.pixels + run.at + 8 * h, DepthTest(run, job.depth + run.at + 8 * h, qdx, lanes, h), fill);
  }
}

#else
#error "TARNU_SPAN_BITS must be 256 or 512"
#endif

}  // namespace

#define TARNU_JOIN2(a, b) a##b
#define TARNU_JOIN(a, b) TARNU_JOIN2(a, b)

extern const SpanKernels TARNU_JOIN(spn_KernelSet_, TARNU_SPAN_SET);
const SpanKernels TARNU_JOIN(spn_KernelSet_, TARNU_SPAN_SET) = {TARNU_SPAN_NAME, LightmapRuns, FlatRuns,
                                                                 DepthRuns, MapRuns};

#else  // the choice among the sets

#include <cstring>

#if defined(TARNU_SPAN_KERNELS)
extern const SpanKernels spn_KernelSet_avx512, spn_KernelSet_avx2;
const SpanKernels* const spn_KernelSets[] = {&spn_KernelSet_avx512, &spn_KernelSet_avx2, nullptr};

bool spn_Supported(const SpanKernels& kernels) {
  // __builtin_cpu_supports takes only literals; it also checks that the system saves the wider
  // registers. AVX-512 only where the core keeps its clock with it, as for the Mixer (the cores
  // with VBMI2).
  if (std::strcmp(kernels.name, "avx512bw") == 0)
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
  if (std::strcmp(kernels.name, "avx2") == 0) return __builtin_cpu_supports("avx2");
  return false;
}
#else
const SpanKernels* const spn_KernelSets[] = {nullptr};
bool spn_Supported(const SpanKernels&) { return false; }
#endif

const SpanKernels* spn_Kernels() {
  static const SpanKernels* const best = [] {
    for (const SpanKernels* const* set = spn_KernelSets; *set; set++)
      if (spn_Supported(**set)) return *set;
    return static_cast<const SpanKernels*>(nullptr);
  }();
  return best;
}

#endif
