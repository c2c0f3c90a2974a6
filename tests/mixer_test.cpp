// Mixer, Loop and Oscilator on small fixtures: the arithmetic of every operation, the order in
// which inputs are asked, the in-place smoothing order, feedback through a loop, and the
// oscillator's functions and commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "plugins/image/mixer_kernels.h"
#include "tests/harness.h"

namespace {

const char* kMixerSection = "m = mixer(in=d,tex=t,bump=b,op=op,int=k);\nd = fork();\nt = fork();\nb = fork();\n"
                            "op = fork();\nk = fork();\n";

struct MixerRig {
  Harness h{kMixerSection};
  FakeStream* d;
  FakeStream* t;
  FakeStream* b;
  FakeValue* op;
  FakeValue* k;
  MixerRig(int32_t w, int32_t hgt, std::vector<uint8_t> dp, std::vector<uint8_t> tp, std::vector<uint8_t> bp = {}) {
    d = h.InjectStream("d", w, hgt, std::move(dp));
    t = h.InjectStream("t", w, hgt, std::move(tp));
    b = h.InjectStream("b", w, hgt, std::move(bp));
    op = h.InjectValue("op", 2);
    k = h.InjectValue("k", 0);
  }
  std::vector<uint8_t> Run(int op_, int k_, int32_t w, int32_t hgt) {
    op->value = float(op_);
    k->value = float(k_);
    return Pixels(h.Request("m", w, hgt));
  }
};

struct PixelCase {
  int op, k, d, t, expected;
};

TEST(Mixer, PixelOperations) {
  const PixelCase cases[] = {
      {0, 0, 7, 9, 7},       {1, 0, 7, 9, 9},       {2, 0, 7, 9, 9},       {3, 256, 200, 100, 255},
      {3, 128, 10, 100, 60}, {3, -256, 10, 100, 166}, {3, 16777216, 10, 1, 255}, {4, 128, 200, 100, 150},
      {4, 0, 200, 100, 100}, {4, 256, 200, 100, 200}, {4, 512, 200, 100, 44}, {5, 0, 7, 0, 7},
      {5, 0, 7, 9, 9},       {6, 0, 128, 128, 64},  {6, 0, 255, 255, 254}, {7, 0, 7, 9, 0},
      {8, 256, 200, 0, 200}, {8, 256, 200, 100, 255}, {9, 128, 200, 0, 200}, {9, 128, 200, 100, 150},
      {12, 0, 7, 9, 248},    {17, 256, 50, 100, 0}, {17, 128, 200, 100, 150}, {17, -256, 250, 100, 94},
      // The edges of the 16-bit arithmetic used for strengths 0-256 (rounding is always down).
      {4, 255, 0, 255, 0},   {4, 1, 10, 200, 199},  {4, 255, 255, 0, 254}, {9, 1, 10, 200, 199},
      {3, 255, 100, 255, 255}, {3, 255, 0, 255, 254}, {3, 1, 0, 255, 0},   {8, 255, 0, 255, 254},
      {17, 255, 100, 255, 0}, {17, 255, 254, 255, 0}, {17, 1, 100, 255, 100},
  };
  for (const PixelCase& c : cases) {
    MixerRig rig(1, 1, {uint8_t(c.d)}, {uint8_t(c.t)});
    EXPECT_EQ(rig.Run(c.op, c.k, 1, 1)[0], c.expected) << "op " << c.op << " k " << c.k;
  }
}

// The formulas, in 64-bit arithmetic, for pictures long enough to take the vector paths.
uint8_t Formula(int op, int64_t k, int64_t d, int64_t t) {
  switch (op) {
    case 3: return uint8_t(std::min<int64_t>(255, d + ((t * k) >> 8)));
    case 4: return uint8_t(t + (((d - t) * k) >> 8));
    case 5: return uint8_t(t ? t : d);
    case 6: return uint8_t((d * t) >> 8);
    case 8: return t ? uint8_t(std::min<int64_t>(255, d + ((t * k) >> 8))) : uint8_t(d);
    case 9: return t ? uint8_t(t + (((d - t) * k) >> 8)) : uint8_t(d);
    case 17: return uint8_t(std::max<int64_t>(0, d - ((t * k) >> 8)));
  }
  return 0;
}

TEST(Mixer, LongPicturesMatchTheFormulas) {
  std::vector<uint8_t> d(97 * 3), t(97 * 3);
  for (size_t i = 0; i < d.size(); i++) d[i] = uint8_t(i * 37 + 11), t[i] = uint8_t(i % 5 == 0 ? 0 : i * 91 + 3);
  d[0] = 255, t[0] = 255, d[1] = 0, t[1] = 255, d[2] = 255, t[2] = 1;
  for (int op : {3, 4, 6, 8, 9, 17}) {
    for (int k : {0, 1, 2, 127, 128, 255, 256, 257, -1, -300, 100000}) {
      MixerRig rig(97, 3, d, t);
      std::vector<uint8_t> result = rig.Run(op, k, 97, 3), expected;
      for (size_t i = 0; i < d.size(); i++) expected.push_back(Formula(op, k, d[i], t[i]));
      EXPECT_EQ(result, expected) << "op " << op << " k " << k;
    }
  }
}

// Every kernel set this processor runs, on every pair (d, t) at the strengths where the fade's
// formulation changes, against the formulas: the vector part exactly, the tail left alone.
TEST(MixerKernels, EveryPairMatchesTheFormulas) {
  const struct {
    int op;
    MixerKernels::Kernel MixerKernels::*kernel;
  } operations[] = {{3, &MixerKernels::add},        {4, &MixerKernels::fade},     {5, &MixerKernels::overlay},
                    {6, &MixerKernels::multiply},   {9, &MixerKernels::overlayFade}, {17, &MixerKernels::subtract}};
  const size_t count = 65536 + 77;  // every pair, then a tail no vector covers
  std::vector<uint8_t> d(count), t(count);
  for (size_t i = 0; i < count; i++) d[i] = uint8_t(i >> 8), t[i] = uint8_t(i);
  int tested = 0;
  for (const MixerKernels* const* set = mix_KernelSets; *set; set++) {
    if (!mix_Supported(**set)) continue;
    tested++;
    for (const auto& operation : operations) {
      for (int k : {0, 1, 2, 63, 64, 127, 128, 129, 130, 200, 254, 255, 256}) {
        std::vector<uint8_t> result = d;
        size_t done = ((**set).*operation.kernel)(result.data(), t.data(), count, k);
        ASSERT_LE(count - done, 64u) << (**set).name;
        ASSERT_EQ(done % 16, 0u) << (**set).name;
        size_t wrong = 0;
        for (size_t i = 0; i < count; i++) {
          uint8_t expected = i < done ? Formula(operation.op, k, d[i], t[i]) : d[i];
          if (result[i] != expected && wrong++ == 0)
            ADD_FAILURE() << (**set).name << " op " << operation.op << " k " << k << " d " << int(d[i]) << " t "
                          << int(t[i]) << ": " << int(result[i]) << " instead of " << int(expected);
        }
        EXPECT_EQ(wrong, 0u) << (**set).name << " op " << operation.op << " k " << k;
      }
    }
  }
  if (tested == 0) GTEST_SKIP() << "no vector kernel set runs on this processor";
}

// The reversed copy of every kernel set this processor runs, on counts about each vector width:
// the vector part reversed exactly, the tail left for the caller.
TEST(MixerKernels, ReverseWritesTheVectorPartInReverse) {
  int tested = 0;
  for (const MixerKernels* const* set = mix_KernelSets; *set; set++) {
    if (!mix_Supported(**set)) continue;
    tested++;
    for (size_t count : {0, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 320, 333}) {
      std::vector<uint8_t> source(count), target(count, 0xee);
      for (size_t i = 0; i < count; i++) source[i] = uint8_t(i * 7 + 3);
      size_t done = (**set).reverse(target.data(), source.data(), count);
      ASSERT_LE(count - done, 63u) << (**set).name << " " << count;
      for (size_t x = 0; x < count; x++)
        ASSERT_EQ(target[x], x < done ? source[count - 1 - x] : 0xee) << (**set).name << " " << count << " " << x;
    }
  }
  if (tested == 0) GTEST_SKIP() << "no vector kernel set runs on this processor";
}

TEST(Mixer, AsksItsInputsInOrder) {
  struct {
    int op;
    std::vector<std::string> log;
  } cases[] = {
      {0, {"op", "d 2x1"}},
      {1, {"op", "t 2x1"}},
      {3, {"op", "t 2x1", "d 2x1", "k"}},
      {7, {"op", "d 2x1"}},
      {12, {"op", "d 2x1"}},
      {13, {"op", "t 2x1", "d 2x1", "b 2x1", "k"}},
      {21, {"op", "d 2x1", "k"}},
  };
  for (const auto& c : cases) {
    MixerRig rig(2, 1, {1, 2}, {3, 4});
    rig.Run(c.op, 0, 2, 1);
    EXPECT_EQ(rig.h.log, c.log) << "op " << c.op;
  }
}

TEST(Mixer, ReturnsTheDrawingSurfaceOrTheTexture) {
  MixerRig rig(2, 1, {1, 2}, {3, 4});
  rig.op->value = 1;
  EXPECT_EQ(rig.h.Request("m", 2, 1), rig.t->picture());
  rig.op->value = 3;
  EXPECT_EQ(rig.h.Request("m", 2, 1), rig.d->picture());
}

TEST(Mixer, InvertTwiceRestores) {
  MixerRig rig(3, 1, {0, 100, 255}, {});
  rig.Run(12, 0, 3, 1);
  EXPECT_EQ(rig.Run(12, 0, 3, 1), (std::vector<uint8_t>{0, 100, 255}));
}

TEST(Mixer, SmoothingReadsWhatThePassChanged) {
  struct {
    int op, k, w, h;
    std::vector<uint8_t> d, expected;
  } cases[] = {
      // 4 x 3, four neighbours: (1,1), (2,1), (3,1), (2,1), (3,1), (0,2) in turn; past the end reads 0.
      {21, 1, 4, 3, {8, 16, 24, 32, 40, 200, 4, 12, 100, 60, 20, 0}, {8, 16, 24, 32, 40, 30, 28, 40, 35, 60, 20, 0}},
      {21, 0, 4, 3, {8, 16, 24, 32, 40, 200, 4, 12, 100, 60, 20, 0}, {8, 16, 24, 32, 40, 200, 4, 12, 100, 60, 20, 0}},
      {21, -3, 3, 3, {9, 9, 9, 9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
      {11, 1, 6, 1, {10, 20, 30, 40, 50, 60}, {10, 20, 30, 35, 31, 16}},
      {10, 1, 1, 6, {10, 20, 30, 40, 50, 60}, {10, 20, 30, 35, 31, 16}},
      {11, 1, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},  // too narrow: nothing
  };
  for (const auto& c : cases) {
    MixerRig rig(c.w, c.h, c.d, {});
    EXPECT_EQ(rig.Run(c.op, c.k, c.w, c.h), c.expected) << "op " << c.op << " k " << c.k;
  }
}

TEST(Mixer, BumpLightingWithoutSlopeMultipliesAndCopiesEdges) {
  // k = 0: every pixel with x, y >= 1 becomes (D * T) >> 8; column 1 goes to column 0, row 1 to row 0.
  MixerRig rig(3, 3, {9, 9, 9, 9, 200, 100, 9, 50, 255}, {0, 0, 0, 0, 128, 255, 0, 64, 128});
  EXPECT_EQ(rig.Run(13, 0, 3, 3), (std::vector<uint8_t>{100, 100, 99, 100, 100, 99, 12, 12, 127}));
}

TEST(Mixer, BumpLightingLooksUpTheDisplacedLight) {
  // 2 x 2: only (1, 1) is lit. The bump map's slope of 1 to the left, times k = 1, moves the
  // look-up one column right: outside the picture, so the light is 0.
  MixerRig rig(2, 2, {9, 9, 9, 200}, {0, 0, 0, 128}, {0, 0, 6, 5});
  EXPECT_EQ(rig.Run(13, 1, 2, 2), (std::vector<uint8_t>{0, 0, 0, 0}));
  MixerRig still(2, 2, {9, 9, 9, 200}, {0, 0, 0, 128}, {0, 0, 6, 5});
  EXPECT_EQ(still.Run(13, -1, 2, 2), (std::vector<uint8_t>{0, 0, 0, 0}));  // one column left: T(0,1)=0
}

// Bump lighting on rough maps against the formula, read pixel by pixel with every position
// outside a picture reading 0: a height map of D's size and one of another size, light maps of
// both kinds, strengths that send most look-ups out of the picture on either side.
struct Picture {
  int32_t width, height;
  std::vector<uint8_t> pixels;
  int64_t At(int64_t x, int64_t y) const {
    return (x < 0 || y < 0 || x >= width || y >= height) ? 0 : pixels[size_t(y * width + x)];
  }
};

Picture Rough(int32_t width, int32_t height, unsigned seed) {
  Picture p{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
  for (uint8_t& pixel : p.pixels) pixel = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
  return p;
}

std::vector<uint8_t> BumpFormula(Picture d, const Picture& t, const Picture& b, int64_t k) {
  for (int64_t y = 1; y < d.height; y++) {
    for (int64_t x = 1; x < d.width; x++) {
      int64_t c = b.At(x, y), u = x + (b.At(x - 1, y) - c) * k, v = y + (b.At(x, y - 1) - c) * k;
      int64_t light = (u >= 0 && u < d.width && v >= 0 && v < d.height) ? t.At(u, v) : 0;
      d.pixels[size_t(y * d.width + x)] = uint8_t((d.At(x, y) * light) >> 8);
    }
    d.pixels[size_t(y * d.width)] = d.pixels[size_t(y * d.width + 1)];
  }
  std::copy_n(d.pixels.begin() + d.width, d.width, d.pixels.begin());
  return d.pixels;
}

Bitmap* MakeBitmap(const Picture& p) {
  Bitmap* bitmap = bmp_Create(p.width, p.height);
  std::copy(p.pixels.begin(), p.pixels.end(), bitmap->pixels);
  return bitmap;
}

TEST(Mixer, BumpLightingMatchesTheFormulaOnRoughMaps) {
  const Picture d = Rough(37, 23, 1);
  const Picture lights[] = {Rough(37, 23, 2), Rough(50, 10, 3), Rough(20, 40, 6)};
  const Picture heights[] = {Rough(37, 23, 4), Rough(20, 30, 5)};
  for (const Picture& t : lights) {
    for (const Picture& b : heights) {
      for (int k : {0, 1, 3, -2, 100000, -2147483647 - 1}) {
        MixerRig rig(d.width, d.height, d.pixels, {});
        Bitmap* light = MakeBitmap(t);
        Bitmap* height = MakeBitmap(b);
        rig.t->hook = [&](int32_t, int32_t) { return light; };
        rig.b->hook = [&](int32_t, int32_t) { return height; };
        EXPECT_EQ(rig.Run(13, k, d.width, d.height), BumpFormula(d, t, b, k))
            << "light " << t.width << "x" << t.height << ", heights " << b.width << "x" << b.height << ", k " << k;
        bmp_Destroy(light);
        bmp_Destroy(height);
      }
    }
  }
}

TEST(Mixer, MosaicFillsBlocksWithTheTextureAverage) {
  MixerRig rig(5, 2, std::vector<uint8_t>(10, 1), {10, 20, 30, 40, 50, 30, 40, 70, 80, 90});
  EXPECT_EQ(rig.Run(14, 2, 5, 2), (std::vector<uint8_t>{25, 25, 55, 55, 70, 25, 25, 55, 55, 70}));
  MixerRig single(2, 1, {1, 1}, {10, 20});
  EXPECT_EQ(single.Run(14, 0, 2, 1), (std::vector<uint8_t>{10, 20}));  // k <= 0 is 1 x 1 blocks
  MixerRig whole(2, 1, {1, 1}, {10, 21});
  EXPECT_EQ(whole.Run(14, 1 << 30, 2, 1), (std::vector<uint8_t>{15, 15}));
  // A tex picture smaller than D: what lies outside it counts as 0 in the block's average.
  MixerRig partial(3, 2, std::vector<uint8_t>(6, 1), {});
  Bitmap* small = bmp_Create(1, 1);
  small->pixels[0] = 80;
  partial.t->hook = [&](int32_t, int32_t) { return small; };
  EXPECT_EQ(partial.Run(14, 2, 3, 2), (std::vector<uint8_t>{20, 20, 0, 20, 20, 0}));
  bmp_Destroy(small);
}

// The mixer holds tex while it asks in; in's graph asks the same shared input at another size,
// which replaces that input's picture. The one the mixer holds stays readable for the request.
TEST(Mixer, TexReplacedWhileInIsAskedStaysReadable) {
  Harness h("m = mixer(op=2,tex=t,in=r);\nr = mirror(level=0,tex=t);\nt = fork();\n");
  h.InjectStream("t", 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(Pixels(h.Request("m", 4, 2)), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(h.log, (RequestLog{"t 4x2", "t 4x1"}));
}

TEST(Mixer, PixelOperationsStayInsideTheSmallerPicture) {
  MixerRig rig(2, 2, {1, 2, 3, 4}, {});
  rig.t->hook = [&](int32_t, int32_t) { return rig.b->picture(); };  // a 2 x 2 picture...
  rig.b->hook = nullptr;
  Bitmap* small = bmp_Create(1, 1);
  small->pixels[0] = 99;
  rig.t->hook = [&](int32_t, int32_t) { return small; };  // ...replaced by a 1 x 1 one
  EXPECT_EQ(rig.Run(2, 0, 2, 2), (std::vector<uint8_t>{99, 2, 3, 4}));
  EXPECT_EQ(rig.Run(3, 256, 2, 2), (std::vector<uint8_t>{198, 2, 3, 4}));
  bmp_Destroy(small);
}

TEST(Mixer, UnknownOperationStopsTheShow) {
  for (int op : {15, 16, 18, 19, 20, 22, -1}) {
    RunResult result = RunInChild([&] {
      MixerRig rig(1, 1, {0}, {0});
      rig.Run(op, 0, 1, 1);
    });
    EXPECT_EQ(result.status, 1) << op;
    EXPECT_EQ(result.output, "\n\n-> Error: unknown operation request !\n") << op;
  }
}

// ---- Loop -------------------------------------------------------------------------------------

TEST(Loop, InnerRequestGetsTheKeptPictureWhichAccumulates) {
  Harness h("l = loop(in=g);\ng = fork();\n");
  FakeStream* g = h.InjectStream("g", 1, 1, {});
  g->hook = [&](int32_t w, int32_t hgt) {
    Bitmap* kept = h.Request("l", w, hgt);
    kept->pixels[0] += 10;
    return kept;
  };
  for (int frame = 1; frame <= 3; frame++) {
    Bitmap* result = h.Request("l", 2, 1);
    EXPECT_EQ(result->pixels[0], 10 * frame);
    EXPECT_EQ(result->pixels[1], 0);
  }
  EXPECT_EQ(h.log, (RequestLog{"g 2x1", "g 2x1", "g 2x1"}));
}

TEST(Loop, OtherSizedAnswerIsCentredOrScaledIntoTheKeptPicture) {
  for (int type : {0, 1}) {
    Harness h("l = loop(in=g,type=" + std::to_string(type) + ");\ng = fork();\n");
    FakeStream* g = h.InjectStream("g", 2, 2, {1, 2, 3, 4});
    Bitmap* inner = nullptr;
    g->hook = [&](int32_t, int32_t) {
      inner = h.Request("l", 4, 4);  // the graph works at 4 x 4 ...
      return g->picture();           // ... and answers 2 x 2
    };
    EXPECT_EQ(h.Request("l", 4, 4), g->picture());
    std::vector<uint8_t> expected = type == 0
        ? std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0}
        : std::vector<uint8_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    EXPECT_EQ(Pixels(inner), expected) << "type " << type;
  }
}

TEST(Loop, KeptPictureIsRescaledForANewSize) {
  Harness h("l = loop(in=g);\ng = fork();\n");
  FakeStream* g = h.InjectStream("g", 1, 1, {});
  g->hook = [&](int32_t w, int32_t hgt) {
    Bitmap* kept = h.Request("l", w, hgt);
    if (w == 2) kept->pixels[0] = 50, kept->pixels[1] = 70;
    return kept;
  };
  h.Request("l", 2, 1);
  EXPECT_EQ(Pixels(h.Request("l", 4, 1)), (std::vector<uint8_t>{50, 50, 70, 70}));
}

TEST(Loop, GraphThatNeverAsksForTheLoopPassesItsPictureThrough) {
  Harness h("l = loop(in=g);\ng = fork();\n");
  FakeStream* g = h.InjectStream("g", 2, 1, {5, 6});
  for (int frame = 0; frame < 3; frame++) EXPECT_EQ(h.Request("l", 2, 1), g->picture()) << "frame " << frame;
  EXPECT_EQ(h.log, (RequestLog{"g 2x1", "g 2x1", "g 2x1"}));
}

// Frames where the graph asks for the loop and frames where it does not, mixed: every request
// asks the graph, and a frame without the inner request leaves the loop idle.
TEST(Loop, GraphThatAsksOnlySometimesIsAskedEveryFrame) {
  Harness h("l = loop(in=g);\ng = fork();\n");
  FakeStream* g = h.InjectStream("g", 2, 1, {5, 6});
  PlugIn* loop = h.Get("l");
  bool ask = true;
  g->hook = [&](int32_t w, int32_t hgt) {
    if (ask) loop->RequestStream(w, hgt);
    return g->picture();
  };
  h.Request("l", 2, 1);
  ask = false;
  h.Request("l", 2, 1);
  h.log.clear();
  h.Request("l", 2, 1);
  EXPECT_EQ(h.log, (RequestLog{"g 2x1"}));  // the graph was asked, not skipped for an inner request
}

TEST(Loop, UnknownTypeStopsTheShow) {
  RunResult result = RunInChild([] {
    Harness h("l = loop(in=g,type=2);\ng = fork();\n");
    FakeStream* g = h.InjectStream("g", 1, 1, {});
    g->hook = [&](int32_t, int32_t) {
      h.Request("l", 4, 4);
      return g->picture();
    };
    h.Request("l", 4, 4);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "\n\n-> Error: unknown looping type !\n");
}

// ---- Oscilator --------------------------------------------------------------------------------

class OscilatorTest : public testing::Test {
 protected:
  void SetUp() override {
    tim_UseVirtualClock();
    tim_Base = 0;
    tim_Speed = 1;
  }
  void TearDown() override { tim_UseRealClock(); }
  float At(PlugIn* oscillator, double seconds) {
    tim_SetVirtual(seconds * 1000);
    return oscillator->RequestValue();
  }
};

TEST_F(OscilatorTest, Functions) {
  struct {
    const char* params;
    double t;
    float value;
  } cases[] = {
      {"", 0, 0},
      {"", 0.25, 1},
      {"fce=1,amp=2,add=3,phase=1.5707963", 0, 5},
      {"fce=0,amp=10,freq=2,phase=5", 0.3, 11},
      {"fce=0,amp=10,freq=2,phase=5", 0.75, 10},
      {"fce=0,amp=10,freq=-2,phase=5", 0.3, -1},
      {"fce=2,amp=3,add=1", 0.25, 4},
      {"fce=2,amp=3,add=1", 0.75, -2},
      {"fce=2,amp=3,add=1", 0, -2},
      {"fce=3,amp=2", 2, 0},
      {"fce=3,amp=2", 2.001, 1},
      {"fce=4,freq=3,phase=1", 2, 7},
      {"fce=4,freq=3,phase=1,time=1.5", 9, 5.5f},
      {"fce=4,freq=3,phase=1,time=-1", 2, 7},
      {"fce=[1+3],freq=[0.5*2]", 4, 4},
  };
  for (const auto& c : cases) {
    Harness h(std::string("o: oscilator(") + c.params + ");\n");
    EXPECT_NEAR(At(h.Get("o"), c.t), c.value, 2e-6) << c.params << " at " << c.t;
  }
}

TEST_F(OscilatorTest, SineRoundsItsDoubleResult) {
  Harness h("o: oscilator(amp=1000);\n");
  EXPECT_EQ(At(h.Get("o"), 0.1), float(1000 * std::sin(6.28318530718 * double(float(0.1)))));
}

TEST_F(OscilatorTest, CommandsPauseResumeAndRestart) {
  Harness h("o = oscilator(fce=4,cmd=c);\nc = fork();\n");
  FakeValue* command = h.InjectValue("c", 0);
  PlugIn* o = h.Get("o");
  EXPECT_FLOAT_EQ(At(o, 2), 2);
  command->value = 1;  // pause at 3 s of clock
  EXPECT_FLOAT_EQ(At(o, 3), 3);
  EXPECT_FLOAT_EQ(At(o, 6), 3);
  command->value = 0;  // resume without a jump: paused until this request
  EXPECT_FLOAT_EQ(At(o, 7), 3);
  EXPECT_FLOAT_EQ(At(o, 8), 4);
  command->value = 2;  // restart: held at 0
  EXPECT_FLOAT_EQ(At(o, 9), 0);
  EXPECT_FLOAT_EQ(At(o, 10), 0);
  command->value = 0;
  EXPECT_FLOAT_EQ(At(o, 11), 1);
}

TEST_F(OscilatorTest, AsksItsInputsInOrder) {
  Harness h("o = oscilator(fce=f,amp=a,add=d,cmd=c,freq=q,phase=p,time=t);\nf = fork();\na = fork();\nd = fork();\n"
            "c = fork();\nq = fork();\np = fork();\nt = fork();\n");
  for (const char* label : {"a", "d", "c", "q", "p", "t"}) h.InjectValue(label, 0);
  h.InjectValue("f", 4);
  h.Get("o")->RequestValue();
  EXPECT_EQ(h.log, (RequestLog{"f", "c", "a", "d", "t", "q", "p"}));
}

TEST_F(OscilatorTest, UnsupportedFunctionStopsTheShow) {
  RunResult result = RunInChild([&] {
    Harness h("o: oscilator(fce=5);\n");
    h.Get("o")->RequestValue();
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "\n\n-> Error: unsupported function !\n");
}

}  // namespace
