// Two parts: built with TARNU_SPAN_SET defined (and the matching -m flags, and no contraction of
// multiplies and adds, so the depths round as the scalar runs' do), the kernels of one instruction
// set; built plainly, the choice among the sets. Everything in a kernel build has internal linkage
// but its one table and uses nothing but intrinsics, so no instruction of a wider set leaks into
// code the processor may run without it.
#include "render3d/scene_kernels.h"

#if defined(TARNU_SPAN_SET)

#include <immintrin.h>

namespace {

constexpr int32_t kRun = 16;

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

// Texels by byte permutes where the run keeps to four neighbouring rows and to 64 columns that do
// not wrap: 64 bytes of each of those rows are loaded (bytes beyond the picture masked off) and
// lane i picks byte (column - first column) of the piece of its row. False where the run strays
// further; the texels then come one by one.
bool NearbyTexels(const SpanRun& run, const SpanLightmap& map, __m512i row, __m512i column, __m128i& texels) {
  int32_t last = run.count - 1;
  auto uLast = int32_t(uint32_t(run.u) + uint32_t(last) * uint32_t(run.du));
  auto vLast = int32_t(uint32_t(run.v) + uint32_t(last) * uint32_t(run.dv));
  int32_t c0 = run.u >> 16, c1 = uLast >> 16;
  int32_t low = c0 < c1 ? c0 : c1, high = c0 < c1 ? c1 : c0;
  int32_t r0 = Clamp(run.v >> 16, 0, map.lastRow), r1 = Clamp(vLast >> 16, 0, map.lastRow);
  int32_t top = r0 < r1 ? r0 : r1, rows = (r0 < r1 ? r1 - r0 : r0 - r1) + 1;
  if (high - low >= 64 || (low >> map.widthShift) != (high >> map.widthShift) || rows > 4) return false;
  int32_t first = (top << map.widthShift) + (low & map.columnMask), width = 1 << map.widthShift;
  auto piece = [&map](int32_t at) {
    if (at >= map.size) return _mm512_setzero_si512();
    int32_t available = map.size - at;
    __mmask64 inside = available >= 64 ? ~__mmask64(0) : (__mmask64(1) << available) - 1;
    return _mm512_maskz_loadu_epi8(inside, map.texels + at);
  };
  __m512i pick = _mm512_add_epi32(_mm512_sub_epi32(column, _mm512_set1_epi32(low & map.columnMask)),
                                  _mm512_slli_epi32(_mm512_sub_epi32(row, _mm512_set1_epi32(top)), 6));
  __m128i picks = _mm512_cvtepi32_epi8(pick);  // 0 .. 255: bits 6 and 7 the row
  __m512i index = _mm512_castsi128_si512(picks);
  texels = _mm512_castsi512_si128(_mm512_permutex2var_epi8(piece(first), index, piece(first + width)));
  if (rows > 2) {
    __m128i lower = _mm512_castsi512_si128(
        _mm512_permutex2var_epi8(piece(first + 2 * width), index, piece(first + 3 * width)));
    texels = _mm_mask_blend_epi8(_mm_movepi8_mask(picks), texels, lower);
  }
  return true;
}

// The texels of the seen pixels. A gather reads four bytes: a texel among the last three is read
// with the three before it and shifted down.
__m128i Texels(const SpanRun& run, const SpanLightmap& map, __mmask16 seen, const Lanes& lanes) {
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

void LightmapRuns(const SpanJob& job, const SpanLightmap& map) {
  Lanes lanes;
  __m512 qdx = _mm512_set1_ps(job.qdx);
  for (int32_t r = 0; r < job.runCount; r++) {
    __mmask16 seen = DepthTest(job.runs[r], job.depth + kRun * r, qdx, lanes);
    if (seen) _mm_mask_storeu_epi8(job.pixels + kRun * r, seen, Texels(job.runs[r], map, seen, lanes));
  }
}

void DepthRuns(const SpanJob& job) {
  Lanes lanes;
  __m512 qdx = _mm512_set1_ps(job.qdx);
  for (int32_t r = 0; r < job.runCount; r++) DepthTest(job.runs[r], job.depth + kRun * r, qdx, lanes);
}

void FlatRuns(const SpanJob& job, uint8_t colour) {
  Lanes lanes;
  __m512 qdx = _mm512_set1_ps(job.qdx);
  __m128i fill = _mm_set1_epi8(char(colour));
  for (int32_t r = 0; r < job.runCount; r++) {
    __mmask16 seen = DepthTest(job.runs[r], job.depth + kRun * r, qdx, lanes);
    _mm_mask_storeu_epi8(job.pixels + kRun * r, seen, fill);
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
uint64_t Texels(const SpanRun& run, const SpanLightmap& map, unsigned bits, const Lanes& lanes, int h) {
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

void LightmapRuns(const SpanJob& job, const SpanLightmap& map) {
  Lanes lanes;
  __m256 qdx = _mm256_set1_ps(job.qdx);
  for (int32_t r = 0; r < job.runCount; r++)
    for (int h = 0; h < 2 && job.runs[r].count > 8 * h; h++) {
      unsigned bits = DepthTest(job.runs[r], job.depth + kRun * r + 8 * h, qdx, lanes, h);
      if (bits) Store(job.pixels + kRun * r + 8 * h, bits, Texels(job.runs[r], map, bits, lanes, h));
    }
}

void DepthRuns(const SpanJob& job) {
  Lanes lanes;
  __m256 qdx = _mm256_set1_ps(job.qdx);
  for (int32_t r = 0; r < job.runCount; r++)
    for (int h = 0; h < 2 && job.runs[r].count > 8 * h; h++)
      DepthTest(job.runs[r], job.depth + kRun * r + 8 * h, qdx, lanes, h);
}

void FlatRuns(const SpanJob& job, uint8_t colour) {
  Lanes lanes;
  __m256 qdx = _mm256_set1_ps(job.qdx);
  uint64_t fill = colour * 0x0101010101010101ull;
  for (int32_t r = 0; r < job.runCount; r++)
    for (int h = 0; h < 2 && job.runs[r].count > 8 * h; h++)
      Store(job.pixels + kRun * r + 8 * h, DepthTest(job.runs[r], job.depth + kRun * r + 8 * h, qdx, lanes, h), fill);
}

#else
#error "TARNU_SPAN_BITS must be 256 or 512"
#endif

}  // namespace

#define TARNU_JOIN2(a, b) a##b
#define TARNU_JOIN(a, b) TARNU_JOIN2(a, b)

extern const SpanKernels TARNU_JOIN(spn_KernelSet_, TARNU_SPAN_SET);
const SpanKernels TARNU_JOIN(spn_KernelSet_, TARNU_SPAN_SET) = {TARNU_SPAN_NAME, LightmapRuns, FlatRuns, DepthRuns};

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
