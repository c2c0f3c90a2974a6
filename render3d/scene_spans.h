// The scene renderer's rasteriser: fills projected convex polygons into an 8-bit target with a
// depth buffer of q = -1/Z per pixel (Z the camera depth, so nearer is smaller; the buffer starts
// at 0). A pixel is drawn where its q is below the buffer's, which then keeps it. Polygons carry
// the planes of q, u.q and v.q over the screen; lightmapped spans divide once per 16 pixels for
// exact lightmap positions (16.16 fixed point) and step linearly between. Rows and columns outside
// the target are never written, whatever the polygon.
#pragma once

#include <array>
#include <cstdint>

struct Bitmap;
struct SpanKernels;

// f(x, y) = at + dx (x - x0) + dy (y - y0) over the screen.
struct ScreenGradient {
  float at = 0, dx = 0, dy = 0;
};

enum class ScreenFill : uint8_t {
  kFlat,       // every pixel the polygon's colour
  kLightmap,   // lightmap texels; the lightmap is 16, 32, 64, 128, 256 or 512 texels wide
  kDepthOnly,  // the depth buffer only (a lightmap of any other width)
};

inline constexpr int32_t spn_MaxVertices = 16;

// Polygons with a screen position beyond +-32767 pixels (or not a number) are not drawn.
struct ScreenPolygon {
  int32_t count = 0;
  std::array<float, spn_MaxVertices> sx{}, sy{};
  float x0 = 0, y0 = 0;  // origin of the gradients
  ScreenGradient q, u, v;  // q = -1/Z; u and v carry u.q and v.q
  ScreenFill fill = ScreenFill::kFlat;
  uint8_t colour = 0;
  const Bitmap* lightmap = nullptr;
};

struct DepthTarget {
  uint8_t* pixels;
  float* depth;  // one per pixel, rows as the pixels'
  int32_t width, height;
};

// True for the lightmap widths the rasteriser draws: powers of two from 16 to 512.
bool spn_DrawableWidth(int32_t width);

// Fills the polygon: rows from the edge chains of its outline, pixels A + 1 .. B of a row whose
// edges lie at A and B (16.16 positions, rounded down). Runs go to the processor's widest vector
// kernels (render3d/scene_kernels.h).
void spn_Fill(const ScreenPolygon& polygon, const DepthTarget& target);
// The same with the given kernels, or the scalar runs for nullptr: the results are the same.
void spn_Fill(const ScreenPolygon& polygon, const DepthTarget& target, const SpanKernels* kernels);
