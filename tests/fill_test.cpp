// The fillers on tiny targets with hand-computed pictures; the triangle fillers against a literal
// row-by-row model of their walk on random triangles; and random primitives, wild coordinates
// included, that must leave everything outside the target untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "render3d/fill.h"

namespace {

using Picture = std::vector<std::string>;  // one string per row: the pixel values, space-separated

// A target with guard bytes on both sides, set as the fillers' target by Use().
class Canvas {
 public:
  static constexpr size_t kGuard = 256;
  static constexpr uint8_t kGuardByte = 0xa5;

  Canvas(int32_t width, int32_t height, uint8_t background = 0)
      : width_(width), height_(height),
        bytes_(2 * kGuard + size_t(std::max(width, 0)) * size_t(std::max(height, 0)), kGuardByte) {
    std::fill(bytes_.begin() + kGuard, bytes_.end() - kGuard, background);
  }

  void Use(int32_t mode = 0, const uint8_t* texture = nullptr, const uint8_t* environment = nullptr,
           const int32_t* bump = nullptr) {
    rnd_SetTarget(width_, height_, mode, pixels(), texture, environment, bump);
  }
  uint8_t* pixels() { return bytes_.data() + kGuard; }
  std::vector<uint8_t> Pixels() const { return {bytes_.begin() + kGuard, bytes_.end() - kGuard}; }
  void Fill(const std::vector<uint8_t>& pixels) { std::copy(pixels.begin(), pixels.end(), this->pixels()); }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; i++)
      if (bytes_[i] != kGuardByte || bytes_[bytes_.size() - 1 - i] != kGuardByte) return false;
    return true;
  }
  Picture Dump() const {
    Picture rows;
    for (int32_t y = 0; y < height_; y++) {
      std::ostringstream row;
      for (int32_t x = 0; x < width_; x++) row << (x ? " " : "") << int(bytes_[kGuard + size_t(y * width_ + x)]);
      rows.push_back(row.str());
    }
    return rows;
  }

 private:
  int32_t width_, height_;
  std::vector<uint8_t> bytes_;
};

// A 256 x 256 image whose texel (u, v) is f(u, v).
std::vector<uint8_t> Image(const std::function<int(int, int)>& f) {
  std::vector<uint8_t> image(65536);
  for (int v = 0; v < 256; v++)
    for (int u = 0; u < 256; u++) image[size_t(v * 256 + u)] = uint8_t(f(u, v));
  return image;
}

FillCorner C(float x, float y) { return {x, y, 0}; }
FillTexCoord T(float u, float v) { return {u, v}; }

// ---- Triangle walk ----------------------------------------------------------------------------

// The flat-top triangle (0,0) (4,0) (0,4) as the walk draws it: each row shows the edges of the
// row below, the bottom row and the one-pixel span above it stay empty.
const Picture kFlatTopMask = {
    "7 7 7 7 0 0",
    "7 7 7 0 0 0",
    "7 7 0 0 0 0",
    "0 0 0 0 0 0",
    "0 0 0 0 0 0",
};

TEST(FillTriangle, WalkEdgeCases) {
  struct {
    const char* name;
    FillCorner a, b, c;
    Picture expected;
  } cases[] = {
      {"flat top", C(0, 0), C(4, 0), C(0, 4), kFlatTopMask},
      {"corner order does not matter for a flat top", C(0, 4), C(0, 0), C(4, 0), kFlatTopMask},
      {"all corners on one row", C(0, 2), C(5, 2), C(3, 2), Picture(5, "0 0 0 0 0 0")},
      {"height 1, flat top: the one span is empty", C(0, 1), C(5, 1), C(0, 2), Picture(5, "0 0 0 0 0 0")},
      {"height 1, flat bottom: one row",
       C(0, 1),
       C(0, 2),
       C(5, 2),
       {"0 0 0 0 0 0", "7 7 7 7 7 7", "0 0 0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0"}},
      // Spans of one pixel are not drawn: the first three rows of this sliver stay empty.
      {"thin sliver",
       C(0, 0),
       C(1, 8),
       C(0, 4.9f),
       {"0 0 0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0", "7 7 0 0 0 0", "7 7 0 0 0 0"}},
      // Corners truncate toward zero: -2.7 is -2 (floor would give -3 and a 3-pixel first row),
      // 4.9 is 4. Row 2's span ends at column 0 and is skipped.
      {"negative corners truncate toward zero",
       C(-2.7f, 0),
       C(4.9f, 0),
       C(-2.7f, 4.9f),
       {"7 7 7 7 0 0", "7 7 0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0"}},
      {"the same triangle from integers",
       C(-2, 0),
       C(4, 0),
       C(-2, 4),
       {"7 7 7 7 0 0", "7 7 0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0"}},
      {"2.7 is 2", C(2.7f, 0), C(6.7f, 0), C(2.7f, 4), {"0 0 7 7 7 7", "0 0 7 7 7 0", "0 0 7 7 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0"}},
      // The short edge continues from where the upper half left it (no restart without a flat
      // top): middle (4,2), rows 0-3.
      {"two halves",
       C(0, 0),
       C(4, 2),
       C(0, 4),
       {"7 7 7 0 0 0", "7 7 7 7 7 0", "7 7 7 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0"}},
      {"below the target", C(0, 5), C(4, 5), C(0, 9), Picture(5, "0 0 0 0 0 0")},
      {"right of the target", C(6, 0), C(10, 0), C(6, 4), Picture(5, "0 0 0 0 0 0")},
      // Rows above the target are walked: this is the flat-top triangle moved up 2 rows.
      {"above the target", C(0, -2), C(4, -2), C(0, 2), {"7 7 0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0"}},
  };
  for (const auto& c : cases) {
    Canvas canvas(6, 5);
    canvas.Use();
    fill_Flat(c.a, c.b, c.c, 7);
    EXPECT_EQ(canvas.Dump(), c.expected) << c.name;
  }
}

// Without a flat top the short edge carries on from where the upper half left it, truncated
// slope and all. Top (0,0), middle (5,3), bottom (4,5): after three steps of 109226 the short edge
// is 2 short of 5.5 in 16.16, so row 3 shows 4.99997 (a fresh start at the middle would show
// 5.0 there and reach column 5).
TEST(FillTriangle, LowerHalfContinuesTheShortEdge) {
  Canvas canvas(6, 5);
  canvas.Use();
  fill_Flat(C(0, 0), C(5, 3), C(4, 5), 1);
  EXPECT_EQ(canvas.Dump(), (Picture{"0 1 1 0 0 0", "0 0 1 1 0 0", "0 0 1 1 1 1", "0 0 0 1 1 0", "0 0 0 0 0 0"}));
}

// Every triangle filler on the triangle (-2,0) (4,0) (-2,4), whose third row is the span
// -2..0: the plain fillers skip it, the smooth-textured and bump fillers put its pixel at 0.
TEST(FillTriangle, SpanEndingAtColumnZero) {
  std::vector<uint8_t> ones = Image([](int, int) { return 1; });
  struct {
    const char* name;
    std::function<void()> draw;
    bool draws_column_zero;
  } cases[] = {
      {"flat", [] { fill_Flat(C(-2, 0), C(4, 0), C(-2, 4), 1); }, false},
      {"add", [] { fill_FlatAdd(C(-2, 0), C(4, 0), C(-2, 4), 1); }, false},
      {"gouraud", [] { fill_Gouraud(C(-2, 0), C(4, 0), C(-2, 4), 0, 0, 0, 1); }, false},
      {"texture", [] { fill_Texture(C(-2, 0), C(4, 0), C(-2, 4), T(0, 0), T(0, 0), T(0, 0), 0); }, false},
      {"texture gouraud",
       [] { fill_TextureGouraud(C(-2, 0), C(4, 0), C(-2, 4), T(0, 0), T(0, 0), T(0, 0), 1, 1, 1); },
       true},
      {"bump",
       [] { fill_Bump(C(-2, 0), C(4, 0), C(-2, 4), T(0, 0), T(0, 0), T(0, 0), T(0, 0), T(0, 0), T(0, 0), 0); },
       true},
  };
  for (const auto& c : cases) {
    Canvas canvas(6, 4);
    canvas.Use(6, ones.data(), ones.data(), nullptr);  // texel 1 + intensity 1, or texel + environment
    c.draw();
    Picture expected = {"1 1 1 1 0 0", "1 1 0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0"};
    if (c.draws_column_zero) {
      expected = {"2 2 2 2 0 0", "2 2 0 0 0 0", "2 0 0 0 0 0", "0 0 0 0 0 0"};
    }
    EXPECT_EQ(canvas.Dump(), expected) << c.name;
  }
}

// ---- One case per filler and mode -------------------------------------------------------------
// All on the flat-top triangle (0,0) (4,0) (0,4) of kFlatTopMask unless said otherwise.

TEST(FillTriangle, FlatAndAdditiveUseTheColoursLowByte) {
  Canvas canvas(6, 5, 250);
  canvas.Use();
  fill_Flat(C(0, 0), C(4, 0), C(0, 4), 0x1234);  // low byte 0x34 = 52
  EXPECT_EQ(canvas.Dump(), (Picture{"52 52 52 52 250 250", "52 52 52 250 250 250", "52 52 250 250 250 250",
                                    "250 250 250 250 250 250", "250 250 250 250 250 250"}));
  fill_FlatAdd(C(0, 0), C(4, 0), C(0, 4), 0x102);  // adds 2
  fill_FlatAdd(C(2, 0), C(6, 0), C(2, 4), 0x7fffff09);  // adds 9, saturating at 255
  EXPECT_EQ(canvas.Dump(), (Picture{"54 54 63 63 255 255", "54 54 63 255 255 250", "54 54 255 255 250 250",
                                    "250 250 250 250 250 250", "250 250 250 250 250 250"}));
}

// Intensities 0, 40, 80 at (0,0), (4,0), (0,4), colour 10. Long edge I = 0.5 + 20/row, short edge
// from 40.5 + 10/row; row 0 spans I 20..50 over 3 steps, row 1 40..60, row 2 60..70.
TEST(FillTriangle, Gouraud) {
  Canvas canvas(6, 5);
  canvas.Use();
  fill_Gouraud(C(0, 0), C(4, 0), C(0, 4), 0, 40, 80, 10);
  EXPECT_EQ(canvas.Dump(), (Picture{"30 40 50 60 0 0", "50 60 70 0 0 0", "70 80 0 0 0 0", "0 0 0 0 0 0",
                                    "0 0 0 0 0 0"}));
  // The sum saturates; the colour contributes its low byte only.
  fill_Gouraud(C(0, 0), C(4, 0), C(0, 4), 0, 40, 80, 0x100 + 200);
  EXPECT_EQ(canvas.Dump()[0], "220 230 240 250 0 0");
  fill_Gouraud(C(0, 0), C(4, 0), C(0, 4), 200, 200, 200, 200);
  EXPECT_EQ(canvas.Dump()[0], "255 255 255 255 0 0");
}

// texel (u, v) = 16v + u (mod 256). Corners t = (0,12) (12,0) (0,12): along row 0 u climbs 0..9
// while v falls 12..3, so the packed accumulator's v part steps by -3 a pixel, borrowing from the
// u part of the same word.
std::vector<uint8_t> GridTexture() {
  return Image([](int u, int v) { return (16 * v + u) & 255; });
}
const Picture kTextured = {"192 147 102 57 0 0", "192 147 102 0 0 0", "192 147 0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0"};

TEST(FillTriangle, TextureCopiesExceptInModeTwo) {
  std::vector<uint8_t> texture = GridTexture();
  for (int mode : {0, 6, 7, 9}) {
    Canvas canvas(6, 5);
    canvas.Use(mode, texture.data());
    fill_Texture(C(0, 0), C(4, 0), C(0, 4), T(0, 12), T(12, 0), T(0, 12), 99);
    EXPECT_EQ(canvas.Dump(), kTextured) << "mode " << mode;
  }
  Canvas canvas(6, 5);
  canvas.Use(2, texture.data());
  fill_Texture(C(0, 0), C(4, 0), C(0, 4), T(0, 12), T(12, 0), T(0, 12), 0x300 + 100);
  EXPECT_EQ(canvas.Dump(), (Picture{"255 247 202 157 0 0", "255 247 202 0 0 0", "255 247 0 0 0 0", "0 0 0 0 0 0",
                                    "0 0 0 0 0 0"}));
}

// Coordinates wrap at 256: u 256..268 reads the same texels as 0..12; truncation applies to
// texture coordinates too.
TEST(FillTriangle, TextureCoordinatesWrapAndTruncate) {
  std::vector<uint8_t> texture = GridTexture();
  Canvas canvas(6, 5);
  canvas.Use(6, texture.data());
  fill_Texture(C(0, 0), C(4, 0), C(0, 4), T(256.9f, 12.9f), T(268.5f, 0.2f), T(256, 12), 0);
  EXPECT_EQ(canvas.Dump(), kTextured);
}

TEST(FillTriangle, TextureGouraud) {
  std::vector<uint8_t> texture = GridTexture();
  Canvas canvas(6, 5, 9);
  canvas.Use(0, texture.data());
  // Intensities 0, 40, 80 as in the Gouraud case, added to the texels of the texture case.
  fill_TextureGouraud(C(0, 0), C(4, 0), C(0, 4), T(0, 12), T(12, 0), T(0, 12), 0, 40, 80);
  EXPECT_EQ(canvas.Dump(), (Picture{"212 177 142 107 9 9", "232 197 162 9 9 9", "252 217 9 9 9 9", "9 9 9 9 9 9",
                                    "9 9 9 9 9 9"}));
}

// fill_Bump with one texel and one environment texel throughout: T = (3,4) -> 1027, E = (10,20)
// -> 5130. The bump table moves E by -bump[T].
TEST(FillTriangle, BumpModes) {
  std::vector<uint8_t> texture(65536, 1), environment(65536, 2);
  texture[1027] = 100, environment[5130] = 11;
  texture[4873] = 77, environment[4873] = 55;  // E - 257
  texture[0] = 33, environment[0] = 44;        // E' below 0 is 0
  texture[65280] = 66, environment[65280] = 88;  // E' beyond 65280 is 65280
  std::vector<int32_t> bump(65536, 0);
  struct {
    int mode;
    int32_t offset;  // bump[T]; none: no table
    int expected;    // every pixel of the mask, or 0 for nothing drawn
  } cases[] = {
      {2, INT32_MIN, 111}, {7, INT32_MIN, 111}, {8, INT32_MIN, 111}, {3, INT32_MIN, 111},  // no table
      {2, 257, 77 + 20},   {7, 257, 77},        {8, 257, 100 + 55},  {3, 257, 0},  {0, 257, 0},
      {7, 6000, 33},       {8, 6000, 100 + 44}, {7, -70000, 66},     {8, -70000, 100 + 88},
  };
  for (const auto& c : cases) {
    bump[1027] = c.offset;
    Canvas canvas(6, 5);
    canvas.Use(c.mode, texture.data(), environment.data(), c.offset == INT32_MIN ? nullptr : bump.data());
    fill_Bump(C(0, 0), C(4, 0), C(0, 4), T(3, 4), T(3, 4), T(3, 4), T(10, 20), T(10, 20), T(10, 20), 0x400 + 20);
    Picture expected = kFlatTopMask;
    for (std::string& row : expected) {
      std::string out;
      for (char ch : row) out += ch == '7' ? std::to_string(c.expected) : std::string(1, ch);
      row = out;
    }
    EXPECT_EQ(canvas.Dump(), expected) << "mode " << c.mode << " offset " << c.offset;
  }
}

// Moving a triangle left by k columns, partly off the target, must move its picture and nothing
// else: the spans that now begin left of the target start their accumulators k steps in. (Column
// 0 itself may differ: the plain fillers skip spans that end there.)
TEST(FillTriangle, AttributesStayAlignedLeftOfTheTarget) {
  std::vector<uint8_t> texture = Image([](int u, int v) { return (u * 7 + v * 13) & 255; });
  std::vector<uint8_t> environment = Image([](int u, int v) { return (u * 3 + v * 5) & 255; });
  std::vector<int32_t> bump(65536);
  for (size_t i = 0; i < bump.size(); i++) bump[i] = int32_t(i % 37) - 18 + 256 * (int32_t(i % 11) - 5);
  std::function<void(float)> draws[] = {
      [](float dx) { fill_Gouraud(C(dx, 1), C(dx + 30, 3), C(dx + 5, 17), 3, 200, 90, 5); },
      [](float dx) { fill_Texture(C(dx, 1), C(dx + 30, 3), C(dx + 5, 17), T(10, 250), T(200, 3), T(90, 90), 0); },
      [](float dx) {
        fill_TextureGouraud(C(dx, 1), C(dx + 30, 3), C(dx + 5, 17), T(10, 250), T(200, 3), T(90, 90), 0, 120, 60);
      },
      [](float dx) {
        fill_Bump(C(dx, 1), C(dx + 30, 3), C(dx + 5, 17), T(10, 250), T(200, 3), T(90, 90), T(0, 0), T(255, 40),
                  T(30, 255), 0);
      },
  };
  int which = 0;
  for (const auto& draw : draws) {
    for (int k : {1, 7, 20}) {
      Canvas whole(40, 20), shifted(40 - k, 20);
      whole.Use(8, texture.data(), environment.data(), bump.data());
      draw(0);
      shifted.Use(8, texture.data(), environment.data(), bump.data());
      draw(float(-k));
      std::vector<uint8_t> a = whole.Pixels(), b = shifted.Pixels();
      for (int y = 0; y < 20; y++)
        for (int x = 1; x < 40 - k; x++)
          ASSERT_EQ(a[size_t(y * 40 + x + k)], b[size_t(y * (40 - k) + x)])
              << "filler " << which << " shift " << k << " at " << x << "," << y;
    }
    which++;
  }
}

// ---- The literal walk -------------------------------------------------------------------------
// The triangle walk written out as plainly as it is defined: every row from the top walked one by
// one, the loops ended by y * width < width * height, every attribute of a pixel taken from its own
// step count. 64-bit integers throughout.

enum class Filler { kFlat, kAdd, kGouraud, kTexture, kTextureGouraud, kBump };

struct Model {
  Filler filler;
  int32_t width, height, mode;
  const uint8_t* texture;
  const uint8_t* environment;
  const int32_t* bump;
  int32_t colour;

  struct Vertex {
    int64_t x, y;
    int64_t a[4];
  };
  struct Walker {
    int64_t x = 0, dx = 0, a[4] = {}, da[4] = {};
  };

  static Walker StartAt(const Vertex& v) {
    Walker w;
    w.x = v.x * 65536 + 32768;
    for (int k = 0; k < 4; k++) w.a[k] = v.a[k] * 65536 + 32768;
    return w;
  }
  static void Slopes(Walker& w, const Vertex& from, const Vertex& to) {
    if (to.y == from.y) return;
    w.dx = (to.x - from.x) * 65536 / (to.y - from.y);
    for (int k = 0; k < 4; k++) w.da[k] = (to.a[k] - from.a[k]) * 65536 / (to.y - from.y);
  }
  static void Step(Walker& w) {
    w.x += w.dx;
    for (int k = 0; k < 4; k++) w.a[k] += w.da[k];
  }

  void Draw(Vertex v0, Vertex v1, Vertex v2, uint8_t* pixels) const {
    if (v0.y > v1.y) std::swap(v0, v1);
    if (v1.y > v2.y) std::swap(v1, v2);
    if (v0.y > v1.y) std::swap(v0, v1);
    Walker l = StartAt(v0), s = StartAt(v0);
    Slopes(l, v0, v2);
    Slopes(s, v0, v1);
    int64_t w = width, h = height;
    int64_t y = v0.y;
    for (; y < v1.y && y * w < w * h; y++) {
      Step(l), Step(s);
      if (y >= 0) Span(l, s, y, pixels);
    }
    if (v0.y == v1.y) {
      l = StartAt(v0), s = StartAt(v1);
      Slopes(l, v0, v2);
    }
    s.dx = 0;
    for (int64_t& d : s.da) d = 0;
    Slopes(s, v1, v2);
    for (y = v1.y; y < v2.y && y * w < w * h; y++) {
      Step(l), Step(s);
      if (y >= 0) Span(l, s, y, pixels);
    }
  }

  void Span(const Walker& a, const Walker& b, int64_t y, uint8_t* pixels) const {
    int64_t L = a.x >> 16, R = b.x >> 16;
    const Walker* lw = &a;
    const Walker* rw = &b;
    if (L > R) std::swap(L, R), std::swap(lw, rw);
    if (R - L <= 0) return;
    bool plain = filler != Filler::kTextureGouraud && filler != Filler::kBump;
    if (plain && !(R > 0 && L < width)) return;
    int64_t n = R - L;
    int64_t la[4], ra[4];
    for (int k = 0; k < 4; k++) la[k] = lw->a[k] >> 16, ra[k] = rw->a[k] >> 16;
    for (int64_t x = std::max<int64_t>(L, 0); x <= std::min<int64_t>(R, width - 1); x++) {
      uint32_t k = uint32_t(x - L);
      uint8_t& p = pixels[y * width + x];
      p = Pixel(p, la, ra, n, k);
    }
  }

  static uint32_t Intensity(int64_t l, int64_t r, int64_t n, uint32_t k) {
    uint32_t i = uint32_t(l * 65536) + k * uint32_t((r - l) * 65536 / n);
    return (i >> 16) % 256;
  }
  static uint32_t Index(const int64_t* l, const int64_t* r, int64_t n, uint32_t k) {
    uint32_t a = uint32_t(((l[0] % 256 + 256) % 256) << 24) + uint32_t(((l[1] % 256 + 256) % 256) << 8);
    uint32_t step = uint32_t((r[0] - l[0]) * 256 / n) * 65536 + uint32_t((r[1] - l[1]) * 256 / n);
    a += k * step;
    return (a & 0xff00) + (a >> 24);
  }
  static uint8_t Sat(uint32_t v) { return uint8_t(std::min<uint32_t>(v, 255)); }

  uint8_t Pixel(uint8_t p, const int64_t* l, const int64_t* r, int64_t n, uint32_t k) const {
    uint32_t c = uint32_t(colour) & 255;
    switch (filler) {
      case Filler::kFlat: return uint8_t(c);
      case Filler::kAdd: return Sat(p + c);
      case Filler::kGouraud: return Sat(c + Intensity(l[0], r[0], n, k));
      case Filler::kTexture: {
        uint32_t texel = texture[Index(l, r, n, k)];
        return mode == 2 ? Sat(texel + c) : uint8_t(texel);
      }
      case Filler::kTextureGouraud: return Sat(texture[Index(l, r, n, k)] + Intensity(l[2], r[2], n, k));
      case Filler::kBump: {
        uint32_t t = Index(l, r, n, k), e = Index(l + 2, r + 2, n, k);
        if (!bump) return Sat(texture[t] + environment[e]);
        int64_t moved = std::clamp<int64_t>(int64_t(e) - bump[t], 0, 65280);
        if (mode == 2) return Sat(texture[moved] + c);
        if (mode == 7) return texture[moved];
        if (mode == 8) return Sat(texture[t] + environment[moved]);
        return p;
      }
    }
    return p;
  }
};

struct RandomTriangle {
  FillCorner c[3];
  FillTexCoord t[3], e[3];
  int32_t i[3];
};

// Mostly near and over the target, some far beyond it on every side (up to a million pixels, so
// that rows above are stepped over in bulk and edges leave 32-bit 16.16), some degenerate.
RandomTriangle MakeTriangle(std::mt19937& random, int32_t width, int32_t height) {
  auto uniform = [&](double lo, double hi) { return float(std::uniform_real_distribution<double>(lo, hi)(random)); };
  int kind = int(random() % 50);
  double reach = kind < 35 ? 12 : kind < 45 ? 3000 : kind == 45 ? 1e6 : 20;
  RandomTriangle r;
  for (auto& c : r.c) c = {uniform(-reach, width + reach), uniform(-reach, height + reach), 0};
  if (kind == 46 || kind == 47) r.c[1].y = r.c[0].y;  // flat top or bottom
  if (kind >= 48) r.c[2] = r.c[random() % 2];        // a repeated corner
  bool wide_attributes = random() % 4 == 0;
  for (int k = 0; k < 3; k++) {
    r.t[k] = {uniform(wide_attributes ? -600 : 0, wide_attributes ? 900 : 255.99), uniform(0, 255.99)};
    r.e[k] = {uniform(0, 255.99), uniform(wide_attributes ? -600 : 0, 255.99)};
    r.i[k] = wide_attributes ? int32_t(random() % 2001) - 1000 : int32_t(random() % 256);
  }
  return r;
}

Model::Vertex ModelVertex(const RandomTriangle& r, int k, Filler filler) {
  Model::Vertex v{int64_t(r.c[k].x), int64_t(r.c[k].y), {}};
  if (filler == Filler::kGouraud) v.a[0] = r.i[k];
  if (filler == Filler::kTexture || filler == Filler::kTextureGouraud || filler == Filler::kBump)
    v.a[0] = int64_t(r.t[k].u), v.a[1] = int64_t(r.t[k].v);
  if (filler == Filler::kTextureGouraud) v.a[2] = r.i[k];
  if (filler == Filler::kBump) v.a[2] = int64_t(r.e[k].u), v.a[3] = int64_t(r.e[k].v);
  return v;
}

void DrawWithFiller(Filler filler, const RandomTriangle& r, int32_t colour) {
  switch (filler) {
    case Filler::kFlat: return fill_Flat(r.c[0], r.c[1], r.c[2], colour);
    case Filler::kAdd: return fill_FlatAdd(r.c[0], r.c[1], r.c[2], colour);
    case Filler::kGouraud: return fill_Gouraud(r.c[0], r.c[1], r.c[2], r.i[0], r.i[1], r.i[2], colour);
    case Filler::kTexture: return fill_Texture(r.c[0], r.c[1], r.c[2], r.t[0], r.t[1], r.t[2], colour);
    case Filler::kTextureGouraud:
      return fill_TextureGouraud(r.c[0], r.c[1], r.c[2], r.t[0], r.t[1], r.t[2], r.i[0], r.i[1], r.i[2]);
    case Filler::kBump:
      return fill_Bump(r.c[0], r.c[1], r.c[2], r.t[0], r.t[1], r.t[2], r.e[0], r.e[1], r.e[2], colour);
  }
}

TEST(FillTriangle, MatchesTheLiteralWalk) {
  std::mt19937 random(2024);
  std::vector<uint8_t> texture(65536), environment(65536);
  for (auto& b : texture) b = uint8_t(random());
  for (auto& b : environment) b = uint8_t(random());
  std::vector<int32_t> bump(65536);
  for (auto& b : bump) b = int32_t(random() % 140001) - 70000;
  struct Setting {
    Filler filler;
    int32_t mode;
    bool with_bump;
  };
  const Setting settings[] = {
      {Filler::kFlat, 0, false},    {Filler::kAdd, 0, false},          {Filler::kGouraud, 5, false},
      {Filler::kTexture, 2, false}, {Filler::kTexture, 6, false},      {Filler::kTextureGouraud, 9, false},
      {Filler::kBump, 2, false},    {Filler::kBump, 2, true},          {Filler::kBump, 7, true},
      {Filler::kBump, 8, true},     {Filler::kBump, 4, true},
  };
  for (auto [width, height] : {std::pair{40, 30}, std::pair{23, 37}, std::pair{1, 9}}) {
    for (int n = 0; n < 4000; n++) {
      const Setting& s = settings[n % std::size(settings)];
      RandomTriangle r = MakeTriangle(random, width, height);
      int32_t colour = int32_t(random());
      std::vector<uint8_t> background(size_t(width * height));
      for (auto& b : background) b = uint8_t(random());
      const int32_t* table = s.with_bump ? bump.data() : nullptr;

      Canvas canvas(width, height);
      canvas.Fill(background);
      canvas.Use(s.mode, texture.data(), environment.data(), table);
      DrawWithFiller(s.filler, r, colour);

      Model model{s.filler, width, height, s.mode, texture.data(), environment.data(), table, colour};
      model.Draw(ModelVertex(r, 0, s.filler), ModelVertex(r, 1, s.filler), ModelVertex(r, 2, s.filler),
                 background.data());
      ASSERT_EQ(canvas.Pixels(), background)
          << "filler " << int(s.filler) << " mode " << s.mode << " on " << width << "x" << height << ": ("
          << r.c[0].x << "," << r.c[0].y << ") (" << r.c[1].x << "," << r.c[1].y << ") (" << r.c[2].x << ","
          << r.c[2].y << ")";
      ASSERT_TRUE(canvas.GuardsIntact());
    }
  }
}

// ---- Anti-aliased line ------------------------------------------------------------------------

TEST(FillLine, Pictures) {
  struct {
    const char* name;
    FillCorner a, b;
    int32_t intensity;
    uint8_t background;
    Picture expected;
  } cases[] = {
      // Both ends get half their column: x + 0.5 = 0.5 and 10.5, gap 0.5 at each.
      {"horizontal", C(0, 0), C(10, 0), 100, 0,
       {"50 100 100 100 100 100 100 100 100 100 50 0", "0 0 0 0 0 0 0 0 0 0 0 0"}},
      {"ends swapped", C(10, 0), C(0, 0), 100, 0,
       {"50 100 100 100 100 100 100 100 100 100 50 0", "0 0 0 0 0 0 0 0 0 0 0 0"}},
      // The whole intensity, not its low byte: 300 adds 150 at weight 1/2 and clamps at 255.
      {"bright", C(0, 0), C(10, 0), 300, 0,
       {"150 255 255 255 255 255 255 255 255 255 150 0", "0 0 0 0 0 0 0 0 0 0 0 0"}},
      {"negative darkens", C(0, 1), C(10, 1), -100, 120,
       {"120 120 120 120 120 120 120 120 120 120 120 120", "70 20 20 20 20 20 20 20 20 20 70 120"}},
      {"coincident ends", C(3, 1), C(3, 1), 100, 0, Picture(2, "0 0 0 0 0 0 0 0 0 0 0 0")},
      // Gradient 1/2 from (0, 0.5): the ends split their half column between two rows.
      {"diagonal", C(0, 0.5f), C(4, 2.5f), 200, 0,
       {"50 0 0 0 0 0", "50 200 100 0 0 0", "0 0 100 200 50 0", "0 0 0 0 50 0"}},
      // Truncation toward zero: at y = -0.5 the row index is 0, whose weight 1.5 exceeds 1 and
      // whose neighbour's weight is negative.
      {"just above the target", C(0, -0.5f), C(4, -0.5f), 100, 50, {"125 200 200 200 125 50", "25 0 0 0 25 50"}},
  };
  for (const auto& c : cases) {
    int32_t width = int32_t(std::count(c.expected[0].begin(), c.expected[0].end(), ' ') + 1);
    Canvas canvas(width, int32_t(c.expected.size()), c.background);
    canvas.Use();
    fill_Line(c.a, c.b, c.intensity);
    EXPECT_EQ(canvas.Dump(), c.expected) << c.name;
  }
}

// A steep line is drawn transposed: rows take the role of columns.
TEST(FillLine, SteepLineIsTheTransposedShallowOne) {
  Canvas shallow(8, 5), steep(5, 8);
  shallow.Use();
  fill_Line(C(0.3f, 1.2f), C(6.6f, 3.9f), 90);
  steep.Use();
  fill_Line(C(1.2f, 0.3f), C(3.9f, 6.6f), 90);
  std::vector<uint8_t> a = shallow.Pixels(), b = steep.Pixels();
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(a[size_t(y * 8 + x)], b[size_t(x * 5 + y)]) << x << "," << y;
}

// A line that reaches far beyond the target draws what the part of it near the target draws.
TEST(FillLine, FarEndsDrawTheVisiblePart) {
  struct {
    FillCorner far_a, far_b, near_a, near_b;
  } cases[] = {
      {C(-1e9f, 2), C(5, 2), C(-50, 2), C(5, 2)},
      {C(3, 1e30f), C(3, -1e30f), C(3, 60), C(3, -60)},
      {C(2, 3), C(4e7f, 3), C(2, 3), C(400, 3)},
  };
  for (const auto& c : cases) {
    Canvas far(8, 6), near(8, 6);
    far.Use();
    fill_Line(c.far_a, c.far_b, 77);
    near.Use();
    fill_Line(c.near_a, c.near_b, 77);
    EXPECT_EQ(far.Dump(), near.Dump());
  }
}

// ---- Disc and ellipse -------------------------------------------------------------------------

TEST(FillDot, Pictures) {
  // Radius trunc(400 / 200) = 2: row 3 is drawn twice at i = 0, and rows 1 and 5 get the cap
  // pixel of i = 0 and the span of i = 1.
  const Picture disc = {"0 0 0 0 0 0 0",     "0 0 10 20 10 0 0", "0 10 10 10 10 10 0", "0 20 20 20 20 20 0",
                        "0 10 10 10 10 10 0", "0 0 10 20 10 0 0", "0 0 0 0 0 0 0"};
  const Picture nothing(7, "0 0 0 0 0 0 0");
  struct {
    const char* name;
    FillCorner centre;
    float r;
    int32_t colour;
    Picture expected;
  } cases[] = {
      {"radius 2", {3, 3, 0}, 200, 10, disc},
      {"fractions truncate", {3.9f, 3.9f, 0.5f}, 199, 0x30a, disc},
      {"depth 400", {3, 3, 400}, 1, 10, nothing},
      {"beyond 400", {3, 3, 1000}, 50, 10, nothing},
      {"radius below 1", {3, 3, 399.5f}, 1, 10, nothing},
      {"r = 0", {3, 3, 0}, 0, 10, nothing},
      {"not a number", {3, 3, std::numeric_limits<float>::quiet_NaN()}, 1, 10, nothing},
  };
  for (const auto& c : cases) {
    Canvas canvas(7, 7);
    canvas.Use();
    fill_Dot(c.centre, c.r, c.colour);
    EXPECT_EQ(canvas.Dump(), c.expected) << c.name;
  }
}

TEST(FillEllipse, Pictures) {
  struct {
    const char* name;
    FillCorner centre;
    int32_t rx, ry;
    Picture expected;
  } cases[] = {
      {"radii 1 and 1", {3, 2, 0}, 1, 1, {"0 0 0 0 0 0 0", "0 0 0 9 0 0 0", "0 0 9 9 9 0 0", "0 0 0 9 0 0 0", "0 0 0 0 0 0 0"}},
      {"radii 3 and 2", {3.7f, 2.2f, 0}, 3, 2, {"0 0 9 9 9 0 0", "0 9 9 9 9 9 0", "9 9 9 9 9 9 9", "0 9 9 9 9 9 0", "0 0 9 9 9 0 0"}},
      {"clipped", {0, 4, 0}, 3, 2, {"0 0 0 0 0 0 0", "0 0 0 0 0 0 0", "9 9 0 0 0 0 0", "9 9 9 0 0 0 0", "9 9 9 9 0 0 0"}},
      {"negative vertical radius", {3, 2, 0}, 3, -2, Picture(5, "0 0 0 0 0 0 0")},
  };
  for (const auto& c : cases) {
    Canvas canvas(7, 5);
    canvas.Use();
    fill_Ellipse(c.centre, c.rx, c.ry, 0x109);
    EXPECT_EQ(canvas.Dump(), c.expected) << c.name;
  }
}

// However flat or tall, an ellipse adds to each of its pixels exactly once, and its rows are
// symmetric about the centre.
TEST(FillEllipse, EveryRowOnce) {
  for (auto [rx, ry] : {std::pair{37, 11}, std::pair{5, 40}, std::pair{60, 1}, std::pair{2, 2}, std::pair{0, 5}}) {
    Canvas canvas(130, 90);
    canvas.Use();
    fill_Ellipse({65, 45, 0}, rx, ry, 1);
    std::vector<uint8_t> p = canvas.Pixels();
    EXPECT_EQ(*std::max_element(p.begin(), p.end()), 1) << rx << "x" << ry;
    for (int y = 0; y <= ry; y++)
      EXPECT_EQ(std::memcmp(&p[size_t((45 - y) * 130)], &p[size_t((45 + y) * 130)], 130), 0) << rx << "x" << ry;
    int top = 0;
    while (std::count(&p[size_t(top * 130)], &p[size_t(top * 130) + 130], 1) == 0) top++;
    EXPECT_EQ(top, 45 - ry) << rx << "x" << ry;
  }
}

// ---- Clipping ---------------------------------------------------------------------------------

TEST(FillTarget, EmptyTargetsDrawNothing) {
  std::vector<uint8_t> image(65536, 200);
  for (auto [width, height] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}, std::pair{-4, 5}, std::pair{5, -4}}) {
    Canvas canvas(0, 0);
    rnd_SetTarget(width, height, 2, canvas.pixels(), image.data(), image.data(), nullptr);
    fill_Flat(C(-10, -10), C(20, -5), C(0, 20), 1);
    fill_FlatAdd(C(-10, -10), C(20, -5), C(0, 20), 1);
    fill_Gouraud(C(-10, -10), C(20, -5), C(0, 20), 1, 2, 3, 1);
    fill_Texture(C(-10, -10), C(20, -5), C(0, 20), T(0, 0), T(9, 9), T(0, 9), 1);
    fill_TextureGouraud(C(-10, -10), C(20, -5), C(0, 20), T(0, 0), T(9, 9), T(0, 9), 1, 2, 3);
    fill_Bump(C(-10, -10), C(20, -5), C(0, 20), T(0, 0), T(9, 9), T(0, 9), T(0, 0), T(9, 9), T(0, 9), 1);
    fill_Line(C(-1, -1), C(6, 6), 100);
    fill_Dot({0, 0, 0}, 1, 100);
    fill_Ellipse({0, 0, 0}, 3, 3, 100);
    EXPECT_TRUE(canvas.GuardsIntact()) << width << "x" << height;
  }
  // No pixels at all, or a textured filler without its images.
  rnd_SetTarget(5, 5, 0, nullptr, nullptr, nullptr, nullptr);
  fill_Flat(C(0, 0), C(4, 0), C(0, 4), 1);
  fill_Line(C(0, 0), C(4, 4), 1);
  Canvas canvas(6, 5);
  canvas.Use(8);
  fill_Texture(C(0, 0), C(4, 0), C(0, 4), T(0, 0), T(9, 9), T(0, 9), 1);
  fill_TextureGouraud(C(0, 0), C(4, 0), C(0, 4), T(0, 0), T(9, 9), T(0, 9), 1, 2, 3);
  fill_Bump(C(0, 0), C(4, 0), C(0, 4), T(0, 0), T(9, 9), T(0, 9), T(0, 0), T(9, 9), T(0, 9), 1);
  EXPECT_EQ(canvas.Dump(), Picture(5, "0 0 0 0 0 0"));
}

// Thousands of primitives with every kind of coordinate a script or a mesh could produce (far
// away, huge, infinite, not a number, degenerate) must never touch a byte outside the target.
TEST(FillTarget, WildPrimitivesStayInsideTheTarget) {
  std::mt19937 random(77);
  std::vector<uint8_t> texture(65536), environment(65536);
  for (auto& b : texture) b = uint8_t(random());
  for (auto& b : environment) b = uint8_t(random());
  std::vector<int32_t> bump(65536);
  for (auto& b : bump) b = int32_t(random());  // any offset at all
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float wild[] = {nan,      inf,      -inf,      1e30f,       -1e30f,      3e9f,      -3e9f,   2147483648.f,
                        -2147483648.f, 1099511627776.f, -1099511627776.f, 1e12f, -1e12f, 65536.f, -65536.f,
                        32767.f,  -32768.f, 1e6f,      -1e6f,       0.f,         -0.f,      1e-40f};
  auto value = [&](float lo, float hi) {
    if (random() % 3 == 0) return wild[random() % std::size(wild)];
    return std::uniform_real_distribution<float>(lo, hi)(random);
  };
  auto radius = [&] { return random() % 4 ? int32_t(random() % 100) - 5 : int32_t(random()); };
  Canvas canvas(37, 23);
  for (int n = 0; n < 20000; n++) {
    canvas.Use(int32_t(random() % 11), texture.data(), environment.data(), random() % 2 ? bump.data() : nullptr);
    FillCorner c[3];
    FillTexCoord t[3], e[3];
    for (int k = 0; k < 3; k++) {
      c[k] = {value(-40, 80), value(-40, 70), value(-500, 500)};
      t[k] = {value(-300, 600), value(-300, 600)};
      e[k] = {value(-300, 600), value(-300, 600)};
    }
    int32_t i[3] = {int32_t(random()), int32_t(random() % 300), int32_t(random() % 256)};
    int32_t colour = int32_t(random());
    switch (random() % 9) {
      case 0: fill_Flat(c[0], c[1], c[2], colour); break;
      case 1: fill_FlatAdd(c[0], c[1], c[2], colour); break;
      case 2: fill_Gouraud(c[0], c[1], c[2], i[0], i[1], i[2], colour); break;
      case 3: fill_Texture(c[0], c[1], c[2], t[0], t[1], t[2], colour); break;
      case 4: fill_TextureGouraud(c[0], c[1], c[2], t[0], t[1], t[2], i[0], i[1], i[2]); break;
      case 5: fill_Bump(c[0], c[1], c[2], t[0], t[1], t[2], e[0], e[1], e[2], colour); break;
      case 6: fill_Line(c[0], c[1], colour); break;
      case 7: fill_Dot(c[0], value(-5, 50), colour); break;
      case 8: fill_Ellipse(c[0], radius(), radius(), colour); break;
    }
    ASSERT_TRUE(canvas.GuardsIntact()) << "primitive " << n;
  }
}

}  // namespace
