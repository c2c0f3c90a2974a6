// Depth sort. Sections: the partition by candidates; ranges of up to four entries; the recursion.
//
// Written with a branch for every key it looks at, the partition is bound by mispredicted
// branches: the keys of a turning mesh rise and fall in no pattern a branch predictor learns, and
// the 2,000 faces of the knot took about 80 us a frame to sort. The same swaps are found here
// from bit masks of up to 64 keys at a time, and the smallest ranges take their order from a
// table, so that what is left to predict is about one loop exit per partition.
#include "render3d/mesh_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ---- The partition by candidates ----------------------------------------------------------------
// Call an entry whose key is at least the pivot a left candidate and one whose key is at most the
// pivot a right candidate (an entry equal to the pivot is both). Hoare's partition swaps the k-th
// left candidate counted from the left end with the k-th right candidate counted from the right
// end, for k = 0, 1, ..., as long as the first lies at or before the second: between two swaps
// the scans pass only entries strictly inside the last pair swapped, which no swap has touched,
// and stop at that pair's new keys at the latest. So the candidates can be read in blocks, as bit
// masks, from the keys as they were when the partition began. The partition ends
//   - after swapping a pair (l, r) with r <= l + 1: then i = l + 1 and j = r - 1;
//   - at the first pair whose left candidate lies after its right one, or where either is
//     missing: then i = min(left candidate, r) and j = max(right candidate, l), with (l, r) the
//     last pair swapped (the scans stop at the next candidate or at that pair, whichever is
//     first).
// A bit read before a later swap changed its entry lies at or beyond that swap's pair, so it can
// only end the partition, and the min and max above end it exactly where the scans would.

constexpr int32_t kBlock = 64;  // entries one mask covers
constexpr int32_t kNoLeft = std::numeric_limits<int32_t>::max();
constexpr int32_t kNoRight = std::numeric_limits<int32_t>::min();

// The whole depth order; the mask reader may look at entries beside a range, never beyond these.
struct Entries {
  MeshOrder* at;
  int32_t size;
};

// For count (1 to 64) entries from first: bit k set where entry first + k is a left candidate,
// and where it is a right one.
struct Masks {
  uint64_t left, right;
};

// One entry at a time; the vector reader below takes over where the order holds 16 entries.
Masks MasksOneByOne(const Entries& entries, int32_t first, int32_t count, int32_t pivot) {
  Masks masks{0, 0};
  for (int32_t k = 0; k < count; k++) {
    int32_t key = entries.at[first + k].key;
    masks.left |= uint64_t(key >= pivot) << k;
    masks.right |= uint64_t(key <= pivot) << k;
  }
  return masks;
}

#if defined(__SSE2__)
// The keys of four entries, picked out of two loads of two (face, key) pairs.
__m128i KeysOf(const MeshOrder* four) {
  const float* pairs = reinterpret_cast<const float*>(four);
  return _mm_castps_si128(_mm_shuffle_ps(_mm_loadu_ps(pairs), _mm_loadu_ps(pairs + 4), _MM_SHUFFLE(3, 1, 3, 1)));
}

// Bit k set where the comparison holds for entry k of sixteen: four comparisons of four keys,
// narrowed to bytes and gathered.
template <class Compare>
uint32_t BitsOf16(const MeshOrder* sixteen, Compare compare) {
  __m128i low = _mm_packs_epi32(compare(KeysOf(sixteen)), compare(KeysOf(sixteen + 4)));
  __m128i high = _mm_packs_epi32(compare(KeysOf(sixteen + 8)), compare(KeysOf(sixteen + 12)));
  return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

// Sixteen keys at a time. A group that would run past the end of the order is read from its
// last sixteen entries and its bits moved down. Inlined: where a caller reads one side only, the
// comparisons for the other fall away.
[[gnu::always_inline]] inline Masks MasksOf(const Entries& entries, int32_t first, int32_t count, int32_t pivot) {
  constexpr int32_t kGroup = 16;
  if (entries.size < kGroup) return MasksOneByOne(entries, first, count, pivot);
  const __m128i p = _mm_set1_epi32(pivot);
  auto less = [p](__m128i keys) { return _mm_cmplt_epi32(keys, p); };
  auto greater = [p](__m128i keys) { return _mm_cmpgt_epi32(keys, p); };
  uint64_t below = 0, above = 0;
  for (int32_t k = 0; k < count; k += kGroup) {
    const int32_t at = first + k, from = std::min(at, entries.size - kGroup);
    below |= uint64_t(BitsOf16(entries.at + from, less) >> (at - from)) << k;
    above |= uint64_t(BitsOf16(entries.at + from, greater) >> (at - from)) << k;
  }
  const uint64_t all = count == kBlock ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
  return {~below & all, ~above & all};
}
#else
Masks MasksOf(const Entries& entries, int32_t first, int32_t count, int32_t pivot) {
  return MasksOneByOne(entries, first, count, pivot);
}
#endif

uint64_t Reversed(uint64_t bits) {
  bits = __builtin_bswap64(bits);
  bits = (bits >> 4 & 0x0f0f0f0f0f0f0f0f) | (bits & 0x0f0f0f0f0f0f0f0f) << 4;
  bits = (bits >> 2 & 0x3333333333333333) | (bits & 0x3333333333333333) << 2;
  return (bits >> 1 & 0x5555555555555555) | (bits & 0x5555555555555555) << 1;
}

// The candidates one side has read and not yet used, nearest first at bit 0: on the left bit k
// stands for entry base + k, on the right for entry base - k.
struct Candidates {
  uint64_t bits = 0;
  int32_t base = 0;
};

Candidates LeftSide(const Masks& masks, int32_t first) { return {masks.left, first}; }

Candidates RightSide(const Masks& masks, int32_t first, int32_t count) {
  return {Reversed(masks.right) >> (kBlock - count), first + count - 1};
}

struct Cut {
  int32_t i, j;  // the partition leaves lo..j and i..hi to sort
};

// Hoare's partition of lo..hi (at least two entries) around the key of the middle entry.
Cut Partition(const Entries& entries, int32_t lo, int32_t hi) {
  MeshOrder* const order = entries.at;
  const int32_t pivot = order[(lo + hi) / 2].key;
  Candidates left, right;
  int32_t lastL = lo - 1, lastR = hi + 1;  // the last pair swapped; at first, just outside
  int32_t unreadL = lo, unreadR = hi;      // the first entry not yet read from either end
  if (hi - lo < kBlock) {                  // one block holds the range: read it once for both sides
    Masks masks = MasksOf(entries, lo, hi - lo + 1, pivot);
    left = LeftSide(masks, lo), right = RightSide(masks, lo, hi - lo + 1);
    unreadL = hi + 1, unreadR = lo - 1;
  }
  for (;;) {
    while (left.bits == 0 && unreadL < lastR) {
      int32_t count = std::min(kBlock, lastR - unreadL);
      left = LeftSide(MasksOf(entries, unreadL, count, pivot), unreadL);
      unreadL += count;
    }
    while (right.bits == 0 && unreadR > lastL) {
      int32_t count = std::min(kBlock, unreadR - lastL);
      right = RightSide(MasksOf(entries, unreadR - count + 1, count, pivot), unreadR - count + 1, count);
      unreadR -= count;
    }
    int32_t l = left.bits ? left.base + std::countr_zero(left.bits) : kNoLeft;
    int32_t r = right.bits ? right.base - std::countr_zero(right.bits) : kNoRight;
    if (l > r) return {std::min(l, lastR), std::max(r, lastL)};
    std::swap(order[l], order[r]);
    if (r - l <= 1) return {l + 1, r - 1};
    lastL = l, lastR = r;
    left.bits &= left.bits - 1;
    right.bits &= right.bits - 1;
  }
}

// ---- Ranges of up to four entries ---------------------------------------------------------------
// The quicksort's order of a few entries depends only on how their keys compare, so it is looked
// up: the pattern of a range is the three-way comparison of every pair of its keys, and a table
// built at compile time by the quicksort itself gives, for each pattern, where each entry of the
// result comes from (two bits an entry).

constexpr int32_t kSmall = 4;

constexpr int32_t Compare(int32_t a, int32_t b) { return (a > b) - (a < b) + 1; }  // 0, 1 or 2

constexpr int32_t PatternOf(const int32_t* keys, int32_t count) {
  int32_t pattern = 0;
  for (int32_t a = 0; a < count; a++)
    for (int32_t b = a + 1; b < count; b++) pattern = pattern * 3 + Compare(keys[a], keys[b]);
  return pattern;
}

// The quicksort as written, on up to four keys and the places they came from.
constexpr void QuicksortFew(int32_t* keys, int32_t* from, int32_t lo, int32_t hi) {
  while (lo < hi) {
    int32_t i = lo, j = hi;
    const int32_t pivot = keys[(lo + hi) / 2];
    while (i <= j) {
      while (keys[i] < pivot) i++;
      while (keys[j] > pivot) j--;
      if (i <= j) {
        std::swap(keys[i], keys[j]);
        std::swap(from[i++], from[j--]);
      }
    }
    QuicksortFew(keys, from, lo, j);
    lo = i;
  }
}

struct SmallOrders {
  std::array<uint8_t, 3> two{};      // 3^1 patterns
  std::array<uint8_t, 27> three{};   // 3^3
  std::array<uint8_t, 729> four{};   // 3^6
  constexpr uint8_t* For(int32_t count) { return count == 2 ? two.data() : count == 3 ? three.data() : four.data(); }
};

// Every pattern of count keys shows up among the count^count ways to pick each key from 0..count-1.
constexpr SmallOrders MakeSmallOrders() {
  SmallOrders orders;
  for (int32_t count = 2; count <= kSmall; count++) {
    int32_t ways = 1;
    for (int32_t k = 0; k < count; k++) ways *= count;
    for (int32_t way = 0; way < ways; way++) {
      int32_t keys[kSmall] = {}, from[kSmall] = {0, 1, 2, 3};
      for (int32_t k = 0, rest = way; k < count; k++, rest /= count) keys[k] = rest % count;
      int32_t pattern = PatternOf(keys, count);
      QuicksortFew(keys, from, 0, count - 1);
      uint8_t packed = 0;
      for (int32_t k = 0; k < count; k++) packed = uint8_t(packed | from[k] << (2 * k));
      orders.For(count)[pattern] = packed;
    }
  }
  return orders;
}

constexpr SmallOrders kSmallOrders = MakeSmallOrders();

template <int32_t kCount>
void SortFew(MeshOrder* entries, const uint8_t* orders) {
  MeshOrder was[kCount];
  int32_t keys[kCount];
  for (int32_t k = 0; k < kCount; k++) was[k] = entries[k], keys[k] = was[k].key;
  const uint8_t packed = orders[PatternOf(keys, kCount)];
  for (int32_t k = 0; k < kCount; k++) entries[k] = was[packed >> (2 * k) & 3];
}

// count may be 1 or less: nothing to do.
void SortSmall(MeshOrder* entries, int32_t count) {
  switch (count) {
    case 2:
      return SortFew<2>(entries, kSmallOrders.two.data());
    case 3:
      return SortFew<3>(entries, kSmallOrders.three.data());
    case 4:
      return SortFew<4>(entries, kSmallOrders.four.data());
    default:
      return;
  }
}

// ---- The recursion ------------------------------------------------------------------------------
// Of the two parts a partition leaves, the smaller is sorted by a call and the larger by the
// loop, so the calls nest at most log2 N deep; the parts are disjoint, so the order in which they
// are sorted changes nothing.

void SortRange(const Entries& entries, int32_t lo, int32_t hi) {
  for (;;) {
    if (hi - lo < kSmall) return SortSmall(entries.at + lo, hi - lo + 1);
    Cut cut = Partition(entries, lo, hi);
    if (cut.j - lo < hi - cut.i) {
      SortRange(entries, lo, cut.j);
      lo = cut.i;
    } else {
      SortRange(entries, cut.i, hi);
      hi = cut.j;
    }
  }
}

}  // namespace

void mesh_SortDepths(std::span<MeshOrder> order) {
  const Entries entries{order.data(), int32_t(order.size())};
  if (entries.size > 1) SortRange(entries, 0, entries.size - 1);
}
