// libFuzzer target for the mesh loader and the renderer: the input is a mesh file, read as the
// archive's stream would be, followed by bytes that choose how it is seen. A mesh that loads is
// drawn at two frames (half a key frame apart) in every shading mode, with and without a bump
// table, onto a small target with guard bytes around it; a write outside the target or its images
// is a finding, as are crashes, hangs, leaks and undefined behaviour.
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
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  std::unique_ptr<Mesh> mesh = mesh_Read(file);
  long used = std::ftell(file);
  std::fclose(file);
  if (!mesh || used < 0 || size_t(used) > size) return 0;
  MeshView view = ViewFrom(data + used, size - size_t(used));
  Bitmap target{kWidth, kHeight, canvas + kGuard, {}};
  for (int32_t mode = 0; mode < kMeshModeCount; mode++)
    for (const BumpTable* bump : {static_cast<const BumpTable*>(nullptr), static_cast<const BumpTable*>(&images->bump)})
      for (float step : {0.f, 0.5f}) {
        std::memset(canvas, kGuardByte, kWidth * kHeight + 2 * kGuard);
        MeshView v = view;
        v.type = mode;
        v.frame = view.frame + step;
        mesh_Render(*mesh, v, bump, images->texture, target);
        for (size_t i = 0; i < kGuard; i++)
          if (canvas[i] != kGuardByte || canvas[kGuard + kWidth * kHeight + i] != kGuardByte) std::abort();
      }
  return 0;
}
