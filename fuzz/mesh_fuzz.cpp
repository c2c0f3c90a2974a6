// libFuzzer target for the mesh loader and the renderer: the input is a byte that chooses how the
// mesh is drawn (its value modulo eleven is the shading mode, value / 11 % 2 adds the bump table,
// value / 22 % 2 moves the frame on by half a key frame), then a mesh file, read as the archive's
// stream would be, then bytes that choose how it is seen. A mesh that loads is drawn so, once, onto
// a small target with guard bytes around it; a write outside the target or its images is a
// finding, as are crashes, hangs, leaks and undefined behaviour.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/bitmap.h"
#include "render3d/bump.h"
#include "render3d/mesh.h"
#include "render3d/mesh_render.h"

namespace {

constexpr int32_t kWidth = 64, kHeight = 48;
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xa5;

// What the bytes after the mesh ask for: each value from two bytes (a signed 16-bit number times
// a scale), and, where the flag byte says so, from four raw bytes (any float, not-a-number and
// infinities included).
struct ViewBytes {
  const uint8_t* data;
  size_t size;
  int16_t Next16() {
    if (size < 2) return 0;
    int16_t v = int16_t(data[0] | data[1] << 8);
    data += 2, size -= 2;
    return v;
  }
  float NextRaw(float fallback) {
    if (size < 4) return fallback;
    float f;
    std::memcpy(&f, data, 4);
    data += 4, size -= 4;
    return f;
  }
};

MeshView ViewFrom(const uint8_t* data, size_t size) {
  ViewBytes bytes{data, size};
  uint16_t raw = uint16_t(bytes.Next16());
  MeshView view;
  struct Field {
    float* value;
    float scale, base;
  } table[] = {{&view.a, 1.f / 4096, 0}, {&view.b, 1.f / 4096, 0}, {&view.c, 1.f / 4096, 0}, {&view.x, 1.f / 64, 0},
               {&view.y, 1.f / 64, 0},   {&view.z, 1.f / 16, 0},   {&view.skew, 1.f / 64, 128}, {&view.frame, 1.f / 256, 0},
               {&view.r, 1.f / 64, 50}};
  for (size_t k = 0; k < std::size(table); k++) {
    const Field& f = table[k];
    *f.value = f.base + float(bytes.Next16()) * f.scale;
    if (raw & (1u << k)) *f.value = bytes.NextRaw(*f.value);
  }
  view.rr = bytes.Next16(), view.gg = bytes.Next16(), view.bb = bytes.Next16();
  return view;
}

struct Images {
  Bitmap* texture = bmp_Create(256, 256);
  BumpTable bump;
  Images() {
    Bitmap* heights = bmp_Create(256, 256);
    for (int32_t i = 0; i < 256 * 256; i++) {
      texture->pixels[i] = uint8_t(i * 7 + (i >> 8) * 13);
      heights->pixels[i] = uint8_t((uint32_t(i) * uint32_t(i)) >> 11);
    }
    bump_Build(*heights, bump);
    bmp_Destroy(heights);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Images* images = new Images;  // kept for the run
  static uint8_t* canvas = new uint8_t[kWidth * kHeight + 2 * kGuard];
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  data++, size--;
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  std::unique_ptr<Mesh> mesh = mesh_Read(file);
  long used = std::ftell(file);
  std::fclose(file);
  if (!mesh || used < 0 || size_t(used) > size) return 0;
  MeshView view = ViewFrom(data + used, size - size_t(used));
  view.type = choice % kMeshModeCount;
  const BumpTable* bump = choice / kMeshModeCount % 2 ? &images->bump : nullptr;
  if (choice / (2 * kMeshModeCount) % 2) view.frame += 0.5f;
  Bitmap target{kWidth, kHeight, canvas + kGuard, {}};
  std::memset(canvas, kGuardByte, kWidth * kHeight + 2 * kGuard);
  mesh_Render(*mesh, view, bump, images->texture, target);
  for (size_t i = 0; i < kGuard; i++)
    if (canvas[i] != kGuardByte || canvas[kGuard + kWidth * kHeight + i] != kGuardByte) std::abort();
  return 0;
}
