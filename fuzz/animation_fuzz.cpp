// libFuzzer target for the vector animation reader: the input is a whole animation file. It is read
// with divisors that depend on its length (1, 0.5 or 0 for x; 1 or 3 for y), and an animation that
// is accepted is morphed and drawn twice onto a 64 x 48 picture: at frame 0.3 moved by (-5, 7)
// with fill mode 0 and line 200, then near its last keyframe moved by (12.5, -3) with fill mode 130
// and line -90. A refused file is a normal outcome; crashes, hangs, leaks and undefined behaviour
// are findings.
#include <cstdint>
#include <cstdio>

#include "platform/bitmap.h"
#include "plugins/image/animation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty stream is refused at its first number; fmemopen wants at least one byte.
  if (size == 0) return 0;
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  constexpr float kXDivisors[] = {1, 0.5f, 0};
  float xs = kXDivisors[size % 3], ys = size % 2 ? 3 : 1;
  Animation animation;
  bool accepted = !ani_Read(file, xs, ys, animation);
  std::fclose(file);
  if (!accepted) return 0;
  Bitmap* picture = bmp_Create(64, 48);
  ani_Morph(animation, 0.3f, -5, 7);
  ani_Draw(animation, *picture, 200, 0);
  ani_Morph(animation, float(animation.frames) * 0.77f, 12.5f, -3);
  ani_Draw(animation, *picture, -90, 130);
  bmp_Destroy(picture);
  return 0;
}
