// Vector kernels of the Mixer's per-pixel operations and the Mirror's reversed rows. One source
// file is compiled once for each
// x86-64 instruction set below, so every operation is written once; mix_Kernels() gives the widest
// set the processor runs, or nullptr where none is built or supported (the scalar operations then
// do everything). A kernel works through the first count - count % width pixels,
// d[i] = op(d[i], t[i]), and returns how many it did; the scalar operation finishes the rest and
// gives the same results bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

struct MixerKernels {
  using Kernel = size_t (*)(uint8_t* d, const uint8_t* t, size_t count, int32_t k);
  const char* name;    // the instruction set, as __builtin_cpu_supports spells it
  Kernel add;          // min(255, d + ((t * k) >> 8)), k in 0..256
  Kernel subtract;     // max(0, d - ((t * k) >> 8)), k in 0..256
  Kernel fade;         // t + (((d - t) * k) >> 8), k in 0..256
  Kernel overlayFade;  // the fade where t is not 0, d elsewhere; k in 0..256
  Kernel multiply;     // (d * t) >> 8; k unused
  Kernel overlay;      // t where t is not 0, d elsewhere; k unused
  // target[x] = source[count - 1 - x] for the first count - count % width pixels of target (source
  // and target apart); returns how many it wrote.
  size_t (*reverse)(uint8_t* target, const uint8_t* source, size_t count);
};

// Every set built into this program, widest first; nullptr-terminated. A set may only be called
// where mix_Supported says the processor runs it (and runs it at full clock).
extern const MixerKernels* const mix_KernelSets[];
bool mix_Supported(const MixerKernels& kernels);
const MixerKernels* mix_Kernels();
