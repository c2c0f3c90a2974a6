// The triangle fillers and the line at 320 x 240 and 640 x 480, each next to a peer drawing the
// same shapes in the same run: SDL2's software renderer (SDL_RenderGeometry into an RGBA surface:
// flat colour, per-vertex colour, textured, textured with per-vertex colour), pixman's additive
// a8 triangles, and a plain Bresenham line for the line filler.
//
// The triangle mix: 1000 small triangles of 10-50 pixels anywhere on the target and 8 large ones
// of 5-15% of it, texture coordinates running about one texel per pixel. "px/s" counts the
// triangles' geometric area, the same figure for every contender, so ratios of px/s are ratios
// of speed; "ns/tri" is the time per triangle of the mix.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "render3d/fill.h"

namespace {

// One test triangle: c holds the corners, t and e hold two independent texture-coordinate sets (e
// feeds fill_Bump's second set), and i holds a per-corner intensity of 0-255 for the Gouraud
// paths.
struct Triangle {
  FillCorner c[3];
  FillTexCoord t[3], e[3];
  int32_t i[3];
};

// A cached triangle set for one target size; area is the sum of the triangles' geometric areas,
// the per-iteration pixel figure behind px/s.
struct Mix {
  int32_t width, height;
  std::vector<Triangle> triangles;
  double area = 0;
};

// Half the absolute cross product of two edges: corners (0,0), (4,0), (0,3) give |4*3 - 0*0| / 2 =
// 6.
double Area(const FillCorner* c) {
  return std::fabs((c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y)) / 2;
}

// A triangle around (cx, cy) within reach, its area between lo and hi; texture coordinates follow
// the position at one texel a pixel from a random base.
Triangle MakeTriangle(std::mt19937& random, double cx, double cy, double reach, double lo, double hi,
                      double width, double height) {
  std::uniform_real_distribution<double> offset(-reach, reach), base(0, 255);
  // Rejection sampling: clamping corners to the target can shrink a triangle, so it draws again
  // until the area lies in [lo, hi].
  for (;;) {
    Triangle t;
    double bu = base(random), bv = base(random), eu = base(random), ev = base(random);
    for (int k = 0; k < 3; k++) {
      double x = std::clamp(cx + offset(random), 0.0, width - 1), y = std::clamp(cy + offset(random), 0.0, height - 1);
      t.c[k] = {float(x), float(y), 0};
      // Adding 512 keeps the fmod argument positive for these offsets, so coordinates land in [0,
      // 256): base 10 with x 5 left of centre gives fmod(517, 256) = 5.
      t.t[k] = {float(std::fmod(bu + x - cx + 512, 256)), float(std::fmod(bv + y - cy + 512, 256))};
      t.e[k] = {float(std::fmod(eu + x - cx + 512, 256)), float(std::fmod(ev + y - cy + 512, 256))};
      t.i[k] = int32_t(random() % 256);
    }
    double area = Area(t.c);
    if (area >= lo && area <= hi) return t;
  }
}

const Mix& TheMix(int32_t width, int32_t height) {
  static Mix mixes[2];
  // Width 320 uses the first slot and any other width the second; the benchmarks here pass only
  // 320 and 640.
  Mix& mix = mixes[width == 320 ? 0 : 1];
  if (!mix.triangles.empty()) return mix;
  mix.width = width, mix.height = height;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> x(0, width), y(0, height);
  for (int n = 0; n < 1000; n++) mix.triangles.push_back(MakeTriangle(random, x(random), y(random), 7, 10, 50, width, height));
  double screen = double(width) * height;
  // The large triangles are centred on the target and reach beyond its half-width; at 320 x 240
  // their areas fall between 3840 and 11520.
  for (int n = 0; n < 8; n++)
    mix.triangles.push_back(MakeTriangle(random, width / 2.0, height / 2.0, width / 1.5, 0.05 * screen, 0.15 * screen,
                                         width, height));
  for (const Triangle& t : mix.triangles) mix.area += Area(t.c);
  return mix;
}

// 256 x 256 images and a bump table with some structure, so that lookups wander as they would.
struct Images {
  std::vector<uint8_t> texture, environment;
  std::vector<int32_t> bump;
  Images() : texture(65536), environment(65536), bump(65536) {
    for (int v = 0; v < 256; v++)
      for (int u = 0; u < 256; u++) {
        size_t i = size_t(v * 256 + u);
        texture[i] = uint8_t(u ^ v);
        environment[i] = uint8_t((u * v) >> 8);
        // Each bump entry pairs a column offset of -3 to 3 with a row offset of -2 to 2 rows of
        // 256: u 0, v 0 gives -3 - 512 = -515.
        bump[i] = int32_t((u % 7) - 3) + 256 * int32_t((v % 5) - 2);
      }
  }
};
const Images& TheImages() {
  static Images images;
  return images;
}

void Report(benchmark::State& state, const Mix& mix) {
  // As a rate, the counter divides iterations times area by elapsed time, so every contender
  // sharing a mix is measured against the same area.
  state.counters["px/s"] = benchmark::Counter(double(state.iterations()) * mix.area, benchmark::Counter::kIsRate);
  // kInvert turns the per-second triangle rate into time per triangle.
  state.counters["ns/tri"] = benchmark::Counter(double(state.iterations()) * double(mix.triangles.size()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- The fillers ------------------------------------------------------------------------------

// Texture: mode 6 (copy); TextureAdd: mode 2 (texel + colour); Bump: no table; BumpTable: mode 8.
enum Filler { kFlat, kFlatAdd, kGouraud, kTexture, kTextureAdd, kTextureGouraud, kBump, kBumpTable };
constexpr std::array<const char*, 8> kFillerNames = {"Flat",           "FlatAdd", "Gouraud",  "Texture",
                                                     "TextureAdd",     "TextureGouraud", "Bump", "BumpTable"};
static_assert(kFillerNames.size() == kBumpTable + 1);

void BM_Fill(benchmark::State& state, Filler filler) {
  int32_t width = int32_t(state.range(0)), height = width * 3 / 4;
  const Mix& mix = TheMix(width, height);
  const Images& images = TheImages();
  std::vector<uint8_t> pixels(size_t(width) * height);
  // TextureAdd selects mode 2, Texture mode 6, and every other filler mode 8.
  int32_t mode = filler == kTextureAdd ? 2 : filler == kTexture ? 6 : 8;
  // Only BumpTable passes the bump table; Bump makes the same fill_Bump call with a null table.
  rnd_SetTarget(width, height, mode, pixels.data(), images.texture.data(), images.environment.data(),
                filler == kBumpTable ? images.bump.data() : nullptr);
  for (auto _ : state) {
    for (const Triangle& t : mix.triangles) {
      switch (filler) {
        case kFlat: fill_Flat(t.c[0], t.c[1], t.c[2], 200); break;
        case kFlatAdd: fill_FlatAdd(t.c[0], t.c[1], t.c[2], 3); break;
        case kGouraud: fill_Gouraud(t.c[0], t.c[1], t.c[2], t.i[0], t.i[1], t.i[2], 20); break;
        case kTexture:
        // Texture and TextureAdd share this call; only the mode set above tells them apart.
        case kTextureAdd: fill_Texture(t.c[0], t.c[1], t.c[2], t.t[0], t.t[1], t.t[2], 20); break;
        case kTextureGouraud:
          fill_TextureGouraud(t.c[0], t.c[1], t.c[2], t.t[0], t.t[1], t.t[2], t.i[0], t.i[1], t.i[2]);
          break;
        case kBump:
        case kBumpTable:
          fill_Bump(t.c[0], t.c[1], t.c[2], t.t[0], t.t[1], t.t[2], t.e[0], t.e[1], t.e[2], 20);
          break;
      }
    }
    // Makes the pixel writes count as observed, so the drawing is not optimised away.
    benchmark::ClobberMemory();
  }
  Report(state, mix);
}

// Runs once at static initialisation, before the benchmark main lists cases, and registers
// BM_FillFlat through BM_FillBumpTable, each at w 320 and 640.
const bool kFillersRegistered = [] {
  for (int filler = kFlat; filler <= kBumpTable; filler++)
    benchmark::RegisterBenchmark((std::string("BM_Fill") + kFillerNames[size_t(filler)]).c_str(), BM_Fill, Filler(filler))
        ->ArgName("w")
        ->Arg(320)
        ->Arg(640);
  return true;
}();

// ---- SDL2's software renderer -----------------------------------------------------------------

enum SdlPath { kSdlFlat, kSdlVertexColour, kSdlTextured, kSdlTexturedColour };
constexpr std::array<const char*, 4> kSdlPathNames = {"Flat", "VertexColour", "Textured", "TexturedColour"};
static_assert(kSdlPathNames.size() == kSdlTexturedColour + 1);

void BM_Sdl(benchmark::State& state, SdlPath path) {
  int32_t width = int32_t(state.range(0)), height = width * 3 / 4;
  const Mix& mix = TheMix(width, height);
  // The target is a 32-bit RGBA surface that SDL's software renderer draws into; if the surface or
  // the renderer fails, the case is skipped with SDL's error.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) return state.SkipWithError(SDL_GetError());
  SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_RGBA32);
  const Images& images = TheImages();
  for (int v = 0; v < 256; v++)
    for (int u = 0; u < 256; u++) {
      uint8_t level = images.texture[size_t(v * 256 + u)];
      // The row index uses pitch / 4 because pitch is in bytes and each pixel is a 32-bit word;
      // the grey levels copy the fillers' texture.
      static_cast<uint32_t*>(image->pixels)[v * image->pitch / 4 + u] = SDL_MapRGBA(image->format, level, level, level, 255);
    }
  // Set before the texture is created, since SDL reads the scale hint at creation, so the texture
  // samples the nearest texels.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, image);
  // With no blending on the texture or the draws, every covered pixel is overwritten rather than
  // mixed.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);

  std::vector<SDL_Vertex> vertices;
  for (const Triangle& t : mix.triangles)
    for (int k = 0; k < 3; k++) {
      // Flat and Textured put one grey, 200, on every corner; the other paths take each corner's
      // intensity.
      uint8_t level = path == kSdlFlat || path == kSdlTextured ? 200 : uint8_t(t.i[k]);
      // SDL takes texture coordinates normalised to 0-1, so texel 128 becomes 0.5.
      vertices.push_back({{t.c[k].x, t.c[k].y}, {level, level, level, 255}, {t.t[k].u / 256, t.t[k].v / 256}});
    }
  bool textured = path == kSdlTextured || path == kSdlTexturedColour;
  if (path == kSdlTextured)
    for (SDL_Vertex& v : vertices) v.color = {255, 255, 255, 255};
  for (auto _ : state) {
    SDL_RenderGeometry(renderer, textured ? texture : nullptr, vertices.data(), int(vertices.size()), nullptr, 0);
    // SDL queues geometry; flushing inside the loop makes the drawing happen within the timed
    // iteration.
    SDL_RenderFlush(renderer);
    benchmark::ClobberMemory();
  }
  Report(state, mix);
  SDL_DestroyTexture(texture);
  SDL_FreeSurface(image);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
const bool kSdlRegistered = [] {
  for (int path = kSdlFlat; path <= kSdlTexturedColour; path++)
    benchmark::RegisterBenchmark((std::string("BM_Sdl") + kSdlPathNames[size_t(path)]).c_str(), BM_Sdl, SdlPath(path))
        ->ArgName("w")
        ->Arg(320)
        ->Arg(640);
  return true;
}();

// ---- pixman's additive triangles --------------------------------------------------------------

void BM_PixmanAddTriangles(benchmark::State& state) {
  int32_t width = int32_t(state.range(0)), height = width * 3 / 4;
  const Mix& mix = TheMix(width, height);
  // With null bits, pixman allocates the a8 buffer itself, one byte a pixel like the fillers'
  // target.
  pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8, width, height, nullptr, 0);
  std::vector<pixman_triangle_t> triangles;
  for (const Triangle& t : mix.triangles) {
    pixman_triangle_t p;
    pixman_point_fixed_t* points[3] = {&p.p1, &p.p2, &p.p3};
    for (int k = 0; k < 3; k++) *points[k] = {pixman_double_to_fixed(t.c[k].x), pixman_double_to_fixed(t.c[k].y)};
    triangles.push_back(p);
  }
  for (auto _ : state) {
    // Adds each triangle's coverage into the image; the image is never cleared, so coverage builds
    // up across iterations.
    pixman_add_triangles(image, 0, 0, int(triangles.size()), triangles.data());
    benchmark::ClobberMemory();
  }
  Report(state, mix);
  pixman_image_unref(image);
}
BENCHMARK(BM_PixmanAddTriangles)->ArgName("w")->Arg(320)->Arg(640);

// ---- Lines ------------------------------------------------------------------------------------
// 1000 lines of 10-200 pixels in every direction, all on the target. "px/s" counts the pixels
// along each line's longer axis.

struct Lines {
  // Ends come in consecutive pairs: ends[k] and ends[k + 1] are one line's start and end.
  std::vector<FillCorner> ends;
  double pixels = 0;
};

const Lines& TheLines(int32_t width, int32_t height) {
  static Lines sets[2];
  Lines& lines = sets[width == 320 ? 0 : 1];
  if (!lines.ends.empty()) return lines;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> x(0, width - 1), y(0, height - 1);
  // 2000 ends make 1000 lines; the fixed seed 11 gives every contender the same set.
  while (lines.ends.size() < 2000) {
    FillCorner a{float(x(random)), float(y(random)), 0}, b{float(x(random)), float(y(random)), 0};
    double length = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    // Length is measured along the longer axis; candidates outside 10-200 are drawn again.
    if (length < 10 || length > 200) continue;
    lines.ends.push_back(a);
    lines.ends.push_back(b);
    // A line spanning 30 along x and 5 along y covers 31 pixels, counting both ends.
    lines.pixels += length + 1;
  }
  return lines;
}

void ReportLines(benchmark::State& state, const Lines& lines) {
  state.counters["px/s"] = benchmark::Counter(double(state.iterations()) * lines.pixels, benchmark::Counter::kIsRate);
  state.counters["ns/line"] = benchmark::Counter(double(state.iterations()) * double(lines.ends.size() / 2),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FillLine(benchmark::State& state) {
  int32_t width = int32_t(state.range(0)), height = width * 3 / 4;
  const Lines& lines = TheLines(width, height);
  std::vector<uint8_t> pixels(size_t(width) * height);
  // Mode 0, with no texture, environment or bump images set.
  rnd_SetTarget(width, height, 0, pixels.data(), nullptr, nullptr, nullptr);
  for (auto _ : state) {
    for (size_t k = 0; k < lines.ends.size(); k += 2) fill_Line(lines.ends[k], lines.ends[k + 1], 60);
    benchmark::ClobberMemory();
  }
  ReportLines(state, lines);
}
BENCHMARK(BM_FillLine)->ArgName("w")->Arg(320)->Arg(640);

// Bresenham's line with integer ends, one write per pixel: what any line costs at the least.
void Bresenham(uint8_t* pixels, int32_t width, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c) {
  // dy is kept negative so that one error term serves every octant; (0,0) to (3,1) starts with dx
  // 3, dy -1 and error 2.
  int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, error = dx + dy;
  for (;;) {
    // Each pixel is written before the end test, so both ends are drawn: (0,0) to (3,1) writes
    // (0,0), (1,0), (2,1), (3,1), the four pixels the px count expects.
    pixels[y0 * width + x0] = c;
    if (x0 == x1 && y0 == y1) return;
    int32_t e2 = 2 * error;
    if (e2 >= dy) error += dy, x0 += sx;
    if (e2 <= dx) error += dx, y0 += sy;
  }
}

void BM_BresenhamLine(benchmark::State& state) {
  int32_t width = int32_t(state.range(0)), height = width * 3 / 4;
  const Lines& lines = TheLines(width, height);
  std::vector<uint8_t> pixels(size_t(width) * height);
  for (auto _ : state) {
    for (size_t k = 0; k < lines.ends.size(); k += 2)
      Bresenham(pixels.data(), width, int32_t(lines.ends[k].x), int32_t(lines.ends[k].y), int32_t(lines.ends[k + 1].x),
                int32_t(lines.ends[k + 1].y), 60);
    benchmark::ClobberMemory();
  }
  ReportLines(state, lines);
}
BENCHMARK(BM_BresenhamLine)->ArgName("w")->Arg(320)->Arg(640);

}  // namespace
