// Vector kernels of the scene rasteriser: its runs of pixels and their lightmap positions. One
// source file is compiled once for each x86-64 instruction set below, so every kernel is written
// once per vector width; spn_Kernels() gives the widest set the processor runs, or nullptr where
// none is built or supported (the scalar code of the rasteriser then does everything). A kernel
// does exactly what the scalar code does, bit for bit: pixel i of a run has the depth q + i qdx (a
// float product, then a float sum) and the lightmap position (u + i du, v + i dv) in 16.16, sums
// modulo 2^32.
#pragma once

#include <cstdint>

// Up to 16 pixels of a span.
struct SpanRun {
  float q;        // the first pixel's depth
  int32_t count;  // 1 .. 16
  int32_t at;     // the first pixel's index in the target's pixels and depths
};

// The lightmap positions of a job's runs in 16.16 texels: run r starts at (u[r], v[r]) and steps
// by (du[r], dv[r]) a pixel.
struct SpanMapping {
  int32_t* u;
  int32_t* du;
  int32_t* v;
  int32_t* dv;
};

// Runs of one polygon, of one or more rows; no two share a pixel.
struct SpanJob {
  uint8_t* pixels;  // the target's
  float* depth;     // its depths, one a pixel
  float qdx;        // depth step from one pixel to the next
  const SpanRun* runs;
  int32_t runCount;
};

// A lightmap of 16, 32, ..., 512 texels a row: row = clamp(v >> 16, 0, lastRow), column =
// (u >> 16) & columnMask, texel at (row << widthShift) + column.
struct SpanLightmap {
  const uint8_t* texels;
  int32_t widthShift, columnMask, lastRow;
  int32_t size;  // texels in all, at least 16
};

// q, u.q and v.q at one end of each run. The exact lightmap position there in 16.16 texels is
// (u.q times s, v.q times s), s = 65536 / q, each a float product truncated toward zero and
// clamped to the 32-bit range (0 where it is not a number).
struct SpanEnds {
  const float* q;
  const float* uq;
  const float* vq;
};

struct SpanKernels {
  const char* name;  // the instruction set, as __builtin_cpu_supports spells it
  // Each draws the pixels in front of what the depth buffer holds, writing their depth: with a
  // lightmap texel, a colour, or nothing but the depth.
  void (*lightmap)(const SpanJob& job, const SpanMapping& mapping, const SpanLightmap& map);
  void (*flat)(const SpanJob& job, uint8_t colour);
  void (*depth)(const SpanJob& job);
  // The lightmap positions of count whole runs: each starts at the exact position of its start and
  // steps a sixteenth of the way to that of its end, rounded toward zero. The exact end positions
  // go to uEnd and vEnd.
  void (*map)(const SpanEnds& starts, const SpanEnds& ends, int32_t count, const SpanMapping& mapping, int32_t* uEnd,
              int32_t* vEnd);
};

// Every set built into this program, widest first; nullptr-terminated. A set may only be called
// where spn_Supported says the processor runs it (and runs it at full clock).
extern const SpanKernels* const spn_KernelSets[];
bool spn_Supported(const SpanKernels& kernels);
const SpanKernels* spn_Kernels();
