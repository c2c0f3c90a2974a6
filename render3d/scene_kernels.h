// Vector kernels of the scene rasteriser's runs. One source file is compiled once for each x86-64
// instruction set below, so every kernel is written once per vector width; spn_Kernels() gives the
// widest set the processor runs, or nullptr where none is built or supported (the scalar runs of
// the rasteriser then do everything). A kernel draws the runs of one span exactly as the scalar
// runs do, bit for bit: pixel i of a run has the depth q + i qdx (a float product, then a float
// sum) and the lightmap position (u + i du, v + i dv) in 16.16, sums modulo 2^32.
#pragma once

#include <cstdint>

// Up to 16 pixels of a span; the runs of a job follow each other 16 pixels apart.
struct SpanRun {
  float q;
  int32_t u, du, v, dv;  // 16.16 texels
  int32_t count;         // 1 .. 16
};

struct SpanJob {
  uint8_t* pixels;  // the first run's first pixel
  float* depth;     // its depth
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

struct SpanKernels {
  const char* name;  // the instruction set, as __builtin_cpu_supports spells it
  // Each draws the pixels in front of what the depth buffer holds, writing their depth: with a
  // lightmap texel, a colour, or nothing but the depth.
  void (*lightmap)(const SpanJob& job, const SpanLightmap& map);
  void (*flat)(const SpanJob& job, uint8_t colour);
  void (*depth)(const SpanJob& job);
};

// Every set built into this program, widest first; nullptr-terminated. A set may only be called
// where spn_Supported says the processor runs it (and runs it at full clock).
extern const SpanKernels* const spn_KernelSets[];
bool spn_Supported(const SpanKernels& kernels);
const SpanKernels* spn_Kernels();
