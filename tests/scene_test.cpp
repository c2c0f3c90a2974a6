// Scenes: reading scene files and lightmaps (hierarchy, light flags, the corner file's order, every
// refused file), drawing them pixel-exact at tiny sizes (flat and lightmapped faces, the view
// window, the depth buffer, back faces, undrawable lightmaps, the camera guards) and the Scene
// plug-in (its requests, its slot, its build errors).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>
#include <tuple>

#include "platform/archive.h"
#include "platform/fatal.h"
#include "render3d/scene_file.h"
#include "render3d/scene_kernels.h"
#include "render3d/scene_render.h"
#include "tests/harness.h"
#include "tests/png_writer.h"
#include "tests/support.h"

namespace {

// ---- Building scene files ----------------------------------------------------------------------

void PutU16(std::string& out, uint32_t value) { out += {char(value & 0xff), char(value >> 8 & 0xff)}; }
void PutF32(std::string& out, float value) {
  char bytes[4];
  std::memcpy(bytes, &value, 4);
  out.append(bytes, 4);
}
void PutName(std::string& out, const std::string& name) { out += (name + std::string(12, '\0')).substr(0, 12); }

struct TestFace {
  uint16_t texture = 0;
  std::array<uint16_t, 3> corners{0, 1, 2};
  std::array<float, 4> plane{0, 0, -1, 0};  // faces the default camera at z = -10
};

struct TestObject {
  uint16_t id = 1, parent = 0xFFFF;
  std::vector<std::array<float, 4>> positions{{0, 0, 0, 0}};     // frame, x, y, z
  std::vector<std::array<float, 5>> rotations{{0, 0, 0, 0, 1}};  // frame, angle, axis
  std::vector<Vec3> vertices;
  std::vector<TestFace> faces;
  std::string tree = std::string(6, '\0');  // a node without polygons or children

  // A triangle at z with the default plane, texture 1 ("LIGHT"): drawn at 255.
  TestObject& Triangle(Vec3 a, Vec3 b, Vec3 c, uint16_t texture = 1) {
    auto first = uint16_t(vertices.size());
    vertices.insert(vertices.end(), {a, b, c});
    faces.push_back({texture, {first, uint16_t(first + 1), uint16_t(first + 2)}, {0, 0, -1, a.z}});
    return *this;
  }
};

struct TestScene {
  std::vector<std::string> textures{"WALL", "LIGHT"};
  std::vector<std::array<float, 4>> targets{{0, 0, 0, 0}}, eyes{{0, 0, 0, -10}};
  std::vector<TestObject> objects;

  std::string Bytes() const {
    std::string out = "BSP\n";
    PutU16(out, 0), PutU16(out, 0);
    PutU16(out, uint32_t(textures.size()));
    for (const std::string& name : textures) PutName(out, name);
    PutU16(out, 1);
    PutName(out, "camera");
    PutU16(out, uint32_t(targets.size())), PutU16(out, uint32_t(eyes.size()));
    for (const auto& keys : {targets, eyes})
      for (const auto& key : keys)
        for (float f : key) PutF32(out, f);
    PutU16(out, uint32_t(objects.size()));
    for (const TestObject& o : objects) {
      PutName(out, "object");
      for (int i = 0; i < 16; i++) PutF32(out, 99);  // replaced by the reader
      PutU16(out, o.id), PutU16(out, o.parent);
      PutU16(out, uint32_t(o.positions.size()));
      for (const auto& key : o.positions)
        for (float f : key) PutF32(out, f);
      PutU16(out, uint32_t(o.rotations.size()));
      for (const auto& key : o.rotations)
        for (float f : key) PutF32(out, f);
      PutU16(out, uint32_t(o.vertices.size()));
      for (const Vec3& v : o.vertices)
        for (float f : {v.x, v.y, v.z, 0.0f, 0.0f}) PutF32(out, f);
      PutU16(out, uint32_t(o.faces.size()));
      for (const TestFace& f : o.faces) {
        PutU16(out, f.texture);
        for (uint16_t c : f.corners) PutU16(out, c);
        for (float p : f.plane) PutF32(out, p);
      }
      PutU16(out, 0);  // no tree vertices
      out += o.tree;
    }
    return out;
  }
};

// lmap.log entries: x, y, z, u, v of three corners each.
std::string Corners(const std::vector<std::array<float, 15>>& entries) {
  std::string out;
  for (const auto& entry : entries)
    for (float f : entry) PutF32(out, f);
  return out;
}

// An 8-bit grey picture whose texel (column c, row r) is value(c, r).
template <class Value>
std::string GreyPicture(int width, int height, Value value) {
  std::vector<std::string> rows;
  for (int r = 0; r < height; r++) {
    std::string row;
    for (int c = 0; c < width; c++) row += char(value(c, r));
    rows.push_back(row);
  }
  return SimplePng(PngHeader(uint32_t(width), uint32_t(height), 8, 0), Scanlines(rows));
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// ---- The rig -----------------------------------------------------------------------------------
// Pictures start at kBackground so that untouched pixels show; views default to 1 world unit per
// pixel at the default camera's distance (focal length 10 at depth 10).

constexpr uint8_t kBackground = 7;

class SceneTest : public testing::Test {
 protected:
  bool Load(const TestScene& scene, Entries extra = {}, int32_t slot = 0) {
    extra.insert(extra.begin(), {"s.bsp", scene.Bytes()});
    dat_InitFileSystem(dir_.Write("tarnu.dat", MakeArchive(extra)).c_str(), true);
    return scn_Load(slot, "s.bsp");
  }
  static SceneView View(int32_t width, int32_t height, float frame = 0) {
    return {0, frame, float(width), float(height), 10, 10};
  }
  static std::vector<uint8_t> Render(int32_t width, int32_t height, const SceneView& view, int32_t slot = 0) {
    Bitmap* target = bmp_Create(width, height);
    std::memset(target->pixels, kBackground, size_t(width) * size_t(height));
    SceneRenderer renderer;
    scn_Render(renderer, slot, view.camera, view.frame, view.xwin, view.ywin, view.xfov, view.yfov, *target);
    std::vector<uint8_t> pixels = Pixels(target);
    bmp_Destroy(target);
    return pixels;
  }
  static std::vector<uint8_t> Render(int32_t width, int32_t height) { return Render(width, height, View(width, height)); }
  TempDir dir_;
};

// The 8 x 8 picture with the rows given as 255 ('#'), 0 ('.') or the background (' ').
std::vector<uint8_t> Picture(const std::vector<std::string>& rows) {
  std::vector<uint8_t> pixels;
  for (const std::string& row : rows)
    for (char c : row) pixels.push_back(c == '#' ? 255 : c == '.' ? 0 : kBackground);
  return pixels;
}

// Corners of the test triangle: x from -2.5 to 2.5 and y from -2.5 to 2.5 on the screen's
// 1.5 .. 6.5 (y up, screen rows down), the right angle at the bottom left.
constexpr Vec3 kBottomLeft{-2.5f, -2.5f, 0}, kBottomRight{2.5f, -2.5f, 0}, kTopLeft{-2.5f, 2.5f, 0};

// ---- Drawing -----------------------------------------------------------------------------------

TEST_F(SceneTest, FlatFaceFillsThePixelsRightOfItsLeftEdgeUpToItsRightEdge) {
  TestScene scene;
  scene.objects.push_back(TestObject().Triangle(kBottomLeft, kBottomRight, kTopLeft));
  ASSERT_TRUE(Load(scene));
  EXPECT_EQ(Render(8, 8), Picture({"        ",
                                   "        ",
                                   "  #     ",
                                   "  ##    ",
                                   "  ###   ",
                                   "  ####  ",
                                   "  ##### ",
                                   "        "}));
}

// The lightmap's texel (column 2x - 3, row y - 2) lands on pixel (x, y): u runs 2 texels a pixel.
TEST_F(SceneTest, LightmapTexelsLandPerspectiveCorrect) {
  TestScene scene;
  scene.objects.push_back(TestObject().Triangle(kBottomLeft, kBottomRight, kTopLeft, 0));
  auto corner = [](Vec3 p) { return std::array<float, 5>{p.x, p.y, p.z, 2 * (p.x + 2.5f) + 0.5f, 2.5f - p.y + 0.25f}; };
  std::array<float, 15> entry;
  for (int i = 0; i < 3; i++) {
    auto c = corner(std::array<Vec3, 3>{kBottomLeft, kBottomRight, kTopLeft}[size_t(i)]);
    std::copy(c.begin(), c.end(), entry.begin() + 5 * i);
  }
  ASSERT_TRUE(Load(scene, {{"map.0/lmap.log", Corners({entry})},
                           {"map.0/o00f000.png", GreyPicture(16, 8, [](int c, int r) { return 16 * r + c; })}}));
  std::vector<uint8_t> expected(64, kBackground);
  for (int y = 2; y <= 6; y++)
    for (int x = 2; x <= y; x++) expected[size_t(y * 8 + x)] = uint8_t(16 * (y - 2) + 2 * x - 3);
  EXPECT_EQ(Render(8, 8), expected);
}

// A face at a slant: along a row the texel column follows the perspective division, so columns
// spread out where the face comes nearer; the spans are long enough for 16-pixel runs.
TEST_F(SceneTest, LightmapOnASlantedFaceFollowsThePerspective) {
  TestScene scene;
  TestObject object;
  Vec3 a{-40, -30, 40}, b{40, -30, -5}, c{-40, 90, 40};
  object.Triangle(a, b, c, 0);
  // The normal -(b - a) x (c - a), scaled to unit length, faces the eye.
  const float nx = -2700 / 5508.2f, nz = -4800 / 5508.2f;
  object.faces[0].plane = {nx, 0, nz, -(nx * a.x + nz * a.z)};
  scene.objects.push_back(object);
  std::array<float, 15> entry = {a.x, a.y, a.z, 0, 0, b.x, b.y, b.z, 256, 0, c.x, c.y, c.z, 0, 60};
  ASSERT_TRUE(Load(scene, {{"map.0/lmap.log", Corners({entry})},
                           {"map.0/o00f000.png", GreyPicture(256, 60, [](int col, int) { return col; })}}));
  SceneView view{0, 0, 64, 48, 32, 32};
  std::vector<uint8_t> pixels = Render(64, 48, view);
  // Row 24 sees the face's line at y = 0, a quarter of the way from a-b to c: x = -40 + 80 t,
  // z = 40 - 45 t, u = 256 t.
  // Pixel x looks along X / Z = (x - 32) / 32, which meets it at t = (40 + 50 k) / (80 + 45 k).
  // The lightmap position is exact where each 16-pixel run starts and grows along the row.
  const uint8_t* row = pixels.data() + 24 * 64;
  int first = int(std::find_if(row, row + 64, [](uint8_t p) { return p != kBackground; }) - row);
  ASSERT_EQ(first, 7);  // the edge a-c projects to x = 6.4
  for (int x = first; x < 64; x += 16) {
    double k = (x - 32) / 32.0, t = (40 + 50 * k) / (80 + 45 * k);
    EXPECT_NEAR(row[x], 256 * t, 1.0) << "column " << x;
  }
  for (int x = first + 1; x < 64; x++) EXPECT_GE(row[x], row[x - 1]) << "column " << x;
  EXPECT_GT(row[63], 170);
}

// With the default window (320 x 240, focal lengths 320) on a 320 x 240 target, a face filling the
// view leaves columns 0 and 1 and rows 0 and 1 untouched; a negative frame shows frame 0.
TEST_F(SceneTest, DefaultWindowLeavesTheFirstTwoRowsAndColumns) {
  TestScene scene;
  scene.eyes = {{0, 0, 0, -10}, {100, 5, 5, -10}};
  scene.objects.push_back(TestObject().Triangle({-50, -50, 0}, {50, -50, 0}, {0, 50, 0}));
  ASSERT_TRUE(Load(scene));
  for (float frame : {0.0f, -30.0f}) {
    std::vector<uint8_t> pixels = Render(320, 240, {0, frame, 320, 240, 320, 320});
    for (int y = 0; y < 240; y++)
      for (int x = 0; x < 320; x++)
        ASSERT_EQ(pixels[size_t(y * 320 + x)], x < 2 || y < 2 ? kBackground : 255) << x << "," << y << " frame " << frame;
  }
}

// Two faces overlap: the nearer shows whichever is drawn first; at equal depth the first stays.
TEST_F(SceneTest, DepthBufferDecidesRegardlessOfDrawingOrder) {
  struct {
    float firstZ, secondZ;
    uint16_t firstTexture, secondTexture;
    uint8_t overlap;
  } cases[] = {
      {0, 5, 1, 0, 255}, {5, 0, 0, 1, 255},  // the light face in front, drawn first or second
      {0, 5, 0, 1, 0},   {5, 0, 1, 0, 0},    // the dark face in front
      {0, 0, 1, 0, 255}, {0, 0, 0, 1, 0},    // the same depth
  };
  for (const auto& c : cases) {
    TestScene scene;
    TestObject object;
    // At depth 15 the far face is drawn at 10/15 of its size: make it larger by as much.
    auto scale = [](float z) { return (z + 10) / 10; };
    float s1 = scale(c.firstZ), s2 = scale(c.secondZ);
    object.Triangle({-2.5f * s1, -2.5f * s1, c.firstZ}, {2.5f * s1, -2.5f * s1, c.firstZ}, {-2.5f * s1, 2.5f * s1, c.firstZ},
                    c.firstTexture);
    object.Triangle({-2.5f * s2, -2.5f * s2, c.secondZ}, {2.5f * s2, -2.5f * s2, c.secondZ},
                    {-2.5f * s2, 2.5f * s2, c.secondZ}, c.secondTexture);
    scene.objects.push_back(object);
    ASSERT_TRUE(Load(scene));
    std::vector<uint8_t> pixels = Render(8, 8);
    EXPECT_EQ(pixels[4 * 8 + 3], c.overlap) << c.firstZ << " " << c.secondZ << " " << c.firstTexture;
  }
}

TEST_F(SceneTest, FaceSeenFromBehindIsNeverDrawn) {
  struct {
    std::array<float, 4> eye;
    bool drawn;
  } cases[] = {{{0, 0, 0, -10}, true}, {{0, 0, 0, 10}, false}, {{0, 3, -1, 8}, false}, {{0, -30, 20, 0.5f}, false},
               {{0, -30, 20, -0.5f}, true}};
  for (const auto& c : cases) {
    TestScene scene;
    scene.eyes = {c.eye};
    scene.objects.push_back(TestObject().Triangle({-50, -50, 0}, {50, -50, 0}, {0, 50, 0}));
    ASSERT_TRUE(Load(scene));
    std::vector<uint8_t> pixels = Render(16, 16, View(16, 16));
    bool drawn = std::count(pixels.begin(), pixels.end(), 255) > 0;
    EXPECT_EQ(drawn, c.drawn) << c.eye[1] << "," << c.eye[2] << "," << c.eye[3];
  }
}

// A lightmap 100 texels wide draws no pixel but still fills the depth buffer.
TEST_F(SceneTest, UndrawableLightmapIsInvisibleButHidesWhatLiesBehind) {
  TestScene scene;
  TestObject object;
  object.Triangle(kBottomLeft, kBottomRight, kTopLeft, 0);           // near, lightmapped
  object.Triangle({-60, -60, 10}, {100, -60, 10}, {-60, 100, 10}, 1);  // far, filling the window
  scene.objects.push_back(object);
  std::array<float, 15> entry = {-2.5f, -2.5f, 0, 0, 0, 2.5f, -2.5f, 0, 99, 0, -2.5f, 2.5f, 0, 0, 3};
  ASSERT_TRUE(Load(scene, {{"map.0/lmap.log", Corners({entry})},
                           {"map.0/o00f000.png", GreyPicture(100, 4, [](int, int) { return 200; })}}));
  std::vector<uint8_t> pixels = Render(8, 8);
  for (int y = 2; y < 8; y++)
    for (int x = 2; x < 8; x++) {
      bool hidden = y <= 6 && x <= y;
      EXPECT_EQ(pixels[size_t(y * 8 + x)], hidden ? kBackground : 255) << x << "," << y;
    }
}

// The camera may stand on its target or look straight up or down: the picture is still drawn,
// turned as a camera tilted there from looking along +z.
TEST_F(SceneTest, CameraGuardsKeepThePictureFinite) {
  struct {
    std::array<float, 4> eye, target;
    Vec3 a, b, c;  // a face the camera should see in front of it
  } cases[] = {
      {{0, 0, 0, -10}, {0, 0, 0, -10}, {-50, -50, 0}, {50, -50, 0}, {0, 50, 0}},  // on its target: along +z
      {{0, 0, -10, 0}, {0, 0, 5, 0}, {-50, 0, -50}, {50, 0, -50}, {0, 0, 50}},     // straight up
      {{0, 0, 10, 0}, {0, 0, -5, 0}, {-50, 0, 50}, {50, 0, 50}, {0, 0, -50}},      // straight down
  };
  for (const auto& c : cases) {
    TestScene scene;
    scene.eyes = {c.eye};
    scene.targets = {c.target};
    TestObject object;
    object.Triangle(c.a, c.b, c.c);
    // The eye lies on the face's normal through the origin: the plane faces it.
    Vec3 n{c.eye[1], c.eye[2], c.eye[3]};
    float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    object.faces[0].plane = {n.x / length, n.y / length, n.z / length, 0};
    scene.objects.push_back(object);
    ASSERT_TRUE(Load(scene));
    std::vector<uint8_t> pixels = Render(16, 16, View(16, 16));
    EXPECT_EQ(pixels[8 * 16 + 8], 255) << c.eye[2];
  }
}

// ---- Vector kernels ----------------------------------------------------------------------------

// Random polygons over a depth buffer of random depths: every kernel set the processor runs draws
// the same pixels and depths as the scalar runs, bit for bit. Lightmap gradients go from a texel
// every few pixels (runs that keep to a few rows and columns) to several texels a pixel (runs that
// stray, rows beyond the picture, columns that wrap).
TEST(SceneSpans, VectorKernelsMatchTheScalarRunsBitForBit) {
  constexpr int32_t kWidth = 157, kHeight = 61;
  std::mt19937 random(7);
  auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
  std::vector<Bitmap*> lightmaps;
  for (int32_t width : {16, 32, 64, 128, 512}) {
    Bitmap* map = bmp_Create(width, 1 + int32_t(random() % 70));
    for (int32_t i = 0; i < map->width * map->height; i++) map->pixels[i] = uint8_t(random());
    lightmaps.push_back(map);
  }
  std::vector<ScreenPolygon> polygons;
  for (int i = 0; i < 400; i++) {
    ScreenPolygon p;
    p.count = 3 + int32_t(random() % 4);
    for (int32_t k = 0; k < p.count; k++) p.sx[size_t(k)] = uniform(-20, kWidth + 20), p.sy[size_t(k)] = uniform(-10, kHeight + 10);
    p.x0 = p.sx[0], p.y0 = p.sy[0];
    p.q = {uniform(-0.2f, -0.01f), uniform(-1e-3f, 1e-3f), uniform(-1e-3f, 1e-3f)};
    float scale = i % 3 == 0 ? 40 : 1;  // a third with texels of a pixel or smaller
    p.u = {uniform(-20, 20) * p.q.at, uniform(-0.05f, 0.05f) * scale, uniform(-0.05f, 0.05f) * scale};
    p.v = {uniform(-20, 20) * p.q.at, uniform(-0.05f, 0.05f) * scale, uniform(-0.05f, 0.05f) * scale};
    p.fill = i % 5 == 0 ? ScreenFill::kFlat : i % 17 == 0 ? ScreenFill::kDepthOnly : ScreenFill::kLightmap;
    p.colour = uint8_t(i);
    p.lightmap = lightmaps[size_t(i) % lightmaps.size()];
    polygons.push_back(p);
  }
  std::vector<float> startDepth(size_t(kWidth) * kHeight);
  for (float& d : startDepth) d = uniform(-0.25f, 0.0f);

  auto draw = [&](const SpanKernels* kernels) {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight + 1, kBackground);
    std::vector<float> depth = startDepth;
    DepthTarget target{pixels.data(), depth.data(), kWidth, kHeight};
    for (const ScreenPolygon& p : polygons) spn_Fill(p, target, kernels);
    EXPECT_EQ(pixels.back(), kBackground);  // nothing beyond the last pixel
    return std::make_pair(pixels, depth);
  };
  auto scalar = draw(nullptr);
  EXPECT_GT(std::count(scalar.first.begin(), scalar.first.end(), kBackground), 0);
  EXPECT_LT(std::count(scalar.first.begin(), scalar.first.end(), kBackground), kWidth * kHeight / 2);
  int tested = 0;
  for (const SpanKernels* const* set = spn_KernelSets; *set; set++) {
    if (!spn_Supported(**set)) continue;
    auto vector = draw(*set);
    EXPECT_EQ(vector.first, scalar.first) << (*set)->name;
    EXPECT_TRUE(std::memcmp(vector.second.data(), scalar.second.data(), scalar.second.size() * sizeof(float)) == 0)
        << (*set)->name;
    tested++;
  }
  if (tested == 0) GTEST_SKIP() << "no vector kernels on this processor";
  for (Bitmap* map : lightmaps) bmp_Destroy(map);
}

// Every kernel set's mapping of whole runs on the edges of its arithmetic: positions truncated
// toward zero, products beyond the 32-bit range clamped and not-a-number 0; steps of a sixteenth
// rounded toward zero, differences that need 33 bits. v is mapped from the negated u.q, so each
// case runs in both directions. Twenty runs, so that a vector is cut short at the end.
TEST(SceneSpans, VectorMappingTruncatesAndClamps) {
  const float kHuge = 1e30f, kNaN = std::numeric_limits<float>::quiet_NaN();
  auto negated = [](int32_t raw) { return raw == INT32_MIN ? INT32_MAX : raw == INT32_MAX ? INT32_MIN : -raw; };
  struct End {
    float q, uq;
  };
  struct Case {
    End start, end;
    int32_t u, du, uEnd;
  };
  auto raw = [](float r) { return End{1, r / 65536}; };  // a position of r raw
  const Case cases[] = {
      {{-1, -1}, {-1, -1}, 65536, 0, 65536},                     // one texel
      {{-65536, 1.5f}, {-65536, 1.5f}, -1, 0, -1},               // -1.5 raw: toward zero
      {{1, 32767.99f}, {1, 32767.99f}, 2147483008, 0, 2147483008},  // the largest float below 2^31
      {{1, 32768}, {1, 32768}, INT32_MAX, 0, INT32_MAX},              // 2^31
      {{1, -32768}, {1, -kHuge}, INT32_MIN, 0, INT32_MIN},
      {{1e-38f, 1}, {0, -1}, INT32_MAX, -268435455, INT32_MIN},  // a tiny q, q of 0: huge scales
      {{0, 0}, {kNaN, 1}, 0, 0, 0},                              // 0 times infinity; q not a number
      {{1, kNaN}, raw(16), 0, 1, 16},
      {raw(0), raw(15), 0, 0, 15},
      {raw(0), raw(-15), 0, 0, -15},
      {raw(0), raw(-16), 0, -1, -16},
      {raw(0), raw(-17), 0, -1, -17},
      {raw(5), raw(-12), 5, -1, -12},   // the low bits borrow
      {raw(-3), raw(29), -3, 2, 29},
      {raw(7), raw(2), 7, 0, 2},
  };
  constexpr size_t kRuns = 20;
  std::array<float, kRuns> q0{}, uq0{}, vq0{}, q1{}, uq1{}, vq1{};
  for (size_t i = 0; i < kRuns; i++) {
    const Case& c = cases[i % std::size(cases)];
    q0[i] = c.start.q, uq0[i] = c.start.uq, vq0[i] = -c.start.uq;
    q1[i] = c.end.q, uq1[i] = c.end.uq, vq1[i] = -c.end.uq;
  }
  int tested = 0;
  for (const SpanKernels* const* set = spn_KernelSets; *set; set++) {
    if (!spn_Supported(**set)) continue;
    std::array<int32_t, kRuns + 1> u, du, v, dv, uEnd, vEnd;
    for (auto* a : {&u, &du, &v, &dv, &uEnd, &vEnd}) a->fill(7);
    (*set)->map(SpanEnds{q0.data(), uq0.data(), vq0.data()}, SpanEnds{q1.data(), uq1.data(), vq1.data()},
                int32_t(kRuns), SpanMapping{u.data(), du.data(), v.data(), dv.data()}, uEnd.data(), vEnd.data());
    for (size_t i = 0; i < kRuns; i++) {
      const Case& c = cases[i % std::size(cases)];
      EXPECT_EQ(std::make_tuple(u[i], du[i], uEnd[i]), std::make_tuple(c.u, c.du, c.uEnd))
          << (*set)->name << " run " << i;
      EXPECT_EQ(std::make_tuple(v[i], dv[i], vEnd[i]), std::make_tuple(negated(c.u), -c.du, negated(c.uEnd)))
          << (*set)->name << " run " << i;
    }
    for (auto* a : {&u, &du, &v, &dv, &uEnd, &vEnd}) EXPECT_EQ(a->back(), 7) << (*set)->name;  // nothing beyond
    tested++;
  }
  if (tested == 0) GTEST_SKIP() << "no vector kernels on this processor";
}

// ---- Hierarchy ---------------------------------------------------------------------------------

// A parent turned a quarter about z by its only rotation key and moved to (1, 0, 0), its child
// moved by (2, 0, 0) in the parent's frame: the same picture as the faces placed by hand.
TEST_F(SceneTest, ChildrenAreDrawnInTheirParentsFrame) {
  auto turned = [](Vec3 v, Vec3 offset) { return Vec3{-v.y + offset.x, v.x + offset.y, v.z + offset.z}; };
  Vec3 a{0.26f, -2.74f, 0}, b{4.42f, -1.42f, 0}, c{0.86f, 2.58f, 0};
  TestScene placed;
  TestObject parent;
  parent.positions = {{0, 1, 0, 0}};
  parent.rotations = {{0, float(std::numbers::pi / 2), 0, 0, 1}};
  parent.Triangle(a, b, c);
  TestObject child;
  child.id = 2, child.parent = 1;
  child.positions = {{0, 2, 0, 0}};
  child.Triangle(a, b, c);
  placed.objects = {parent, child};
  ASSERT_TRUE(Load(placed));
  std::vector<uint8_t> hierarchy = Render(24, 24, View(24, 24));

  TestScene byHand;
  TestObject flat;
  flat.Triangle(turned(a, {1, 0, 0}), turned(b, {1, 0, 0}), turned(c, {1, 0, 0}));
  flat.Triangle(turned(a, {1, 2, 0}), turned(b, {1, 2, 0}), turned(c, {1, 2, 0}));
  byHand.objects = {flat};
  ASSERT_TRUE(Load(byHand));
  EXPECT_EQ(hierarchy, Render(24, 24, View(24, 24)));
  EXPECT_GT(std::count(hierarchy.begin(), hierarchy.end(), 255), 14);
}

// Objects in file order: two top-level objects are both drawn (siblings), an object whose parent
// is no object's id never is, and neither is its child.
TEST_F(SceneTest, OnlyObjectsReachedFromTheFirstTopLevelObjectAreDrawn) {
  TestScene scene;
  auto at = [](uint16_t id, uint16_t parent, float x, float y) {
    TestObject o;
    o.id = id, o.parent = parent;
    o.positions = {{0, x, y, 0}};
    o.Triangle({-0.9f, -0.9f, 0}, {1.9f, -0.9f, 0}, {-0.9f, 1.9f, 0});
    return o;
  };
  scene.objects = {at(5, 9, -4, 4), at(1, 0xFFFF, -4, -4), at(6, 5, 4, 4), at(2, 0xFFFF, 4, -4), at(3, 2, 0, 4)};
  ASSERT_TRUE(Load(scene));
  const SceneData* data = scn_Slot(0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->root, 1);
  EXPECT_EQ(data->nodes[1].sibling, 3);
  EXPECT_EQ(data->nodes[3].child, 4);
  std::vector<uint8_t> pixels = Render(16, 16, View(16, 16));
  auto lit = [&](int x, int y) { return pixels[size_t(y * 16 + x)] == 255; };
  EXPECT_TRUE(lit(4, 12));    // object 1 at (-4, -4)
  EXPECT_TRUE(lit(12, 12));   // object 2 at (4, -4)
  EXPECT_TRUE(lit(12, 8));    // object 3, child of 2: (4, -4) + (0, 4)
  EXPECT_FALSE(lit(4, 4));    // object 5: parent 9 does not exist
  EXPECT_FALSE(lit(12, 4));   // object 6: child of 5
}

// ---- Loading -----------------------------------------------------------------------------------

TEST_F(SceneTest, LightFlagNeedsTheExactName) {
  struct {
    const char* name;
    uint8_t colour;
  } cases[] = {{"LIGHT", 255}, {"light", 0}, {"Light", 0}, {"LIGHTS", 0}, {"LIGH", 0}};
  for (const auto& c : cases) {
    TestScene scene;
    scene.textures = {c.name};
    scene.objects.push_back(TestObject().Triangle(kBottomLeft, kBottomRight, kTopLeft, 0));
    ASSERT_TRUE(Load(scene));
    EXPECT_EQ(Render(8, 8)[4 * 8 + 3], c.colour) << c.name;
  }
}

// Only faces with a picture read corners, in file order: the third face gets the second entry.
TEST_F(SceneTest, FaceWithoutPictureTakesNoCornerEntry) {
  TestScene scene;
  TestObject first;
  first.Triangle(kBottomLeft, kBottomRight, kTopLeft, 0).Triangle(kBottomLeft, kBottomRight, kTopLeft, 0);
  TestObject second = first;
  second.id = 2;
  scene.objects = {first, second};
  std::array<float, 15> one{}, two{};
  one[0] = 1, two[0] = 2;
  std::string picture = GreyPicture(16, 4, [](int, int) { return 100; });
  ASSERT_TRUE(Load(scene, {{"map.0/lmap.log", Corners({one, two})},
                           {"map.0/o00f000.png", picture},
                           {"map.0/o01f001.png", picture}}));
  const SceneData* data = scn_Slot(0);
  EXPECT_EQ(data->objects[0].faces[0].mapCorners[0].x, 1);
  EXPECT_FALSE(data->objects[0].faces[1].lightmap);
  EXPECT_FALSE(data->objects[1].faces[0].lightmap);
  EXPECT_EQ(data->objects[1].faces[1].mapCorners[0].x, 2);
}

// A well-formed scene for the refusal cases: one object of two faces with a partition tree.
TestScene TreeScene() {
  TestScene scene;
  TestObject object;
  object.Triangle(kBottomLeft, kBottomRight, kTopLeft).Triangle(kBottomLeft, kBottomRight, kTopLeft);
  // Root node: polygon (tree vertices 1 2, face 0), end; front child only: polygon (3, face 1),
  // end; no children.
  std::string tree;
  PutU16(tree, 1), PutU16(tree, 2), PutU16(tree, 0);
  for (int i = 0; i < 4; i++) PutF32(tree, 0);
  PutU16(tree, 0), PutU16(tree, 0), PutU16(tree, 1), PutU16(tree, 0);
  PutU16(tree, 3), PutU16(tree, 0);
  for (int i = 0; i < 4; i++) PutF32(tree, 0);
  PutU16(tree, 1), PutU16(tree, 0), PutU16(tree, 0), PutU16(tree, 0);
  object.tree = tree;
  scene.objects.push_back(object);
  return scene;
}

// The tree of TreeScene reads tree vertices 1..3: the file must announce at least 3.
std::string WithTreeVertices(std::string bytes, uint16_t count) {
  // The tree-vertex count sits just before the tree, which ends the file.
  size_t at = bytes.size() - TreeScene().objects[0].tree.size() - 2;
  bytes[at] = char(count & 0xff), bytes[at + 1] = char(count >> 8);
  std::string vertices(size_t(count) * 20, '\0');
  return bytes.insert(at + 2, vertices);
}

TEST_F(SceneTest, EveryTruncationOfAFileIsRefused) {
  std::string bytes = WithTreeVertices(TreeScene().Bytes(), 3);
  for (size_t length = 0; length < bytes.size(); length++) {
    dat_InitFileSystem(dir_.Write("tarnu.dat", MakeArchive({{"s.bsp", bytes.substr(0, length)}})).c_str(), true);
    ASSERT_FALSE(scn_Load(0, "s.bsp")) << length;
  }
  dat_InitFileSystem(dir_.Write("tarnu.dat", MakeArchive({{"s.bsp", bytes}})).c_str(), true);
  EXPECT_TRUE(scn_Load(0, "s.bsp"));
}

TEST_F(SceneTest, BrokenScenesAreRefused) {
  std::string picture = GreyPicture(16, 4, [](int, int) { return 1; });
  std::array<float, 15> entry{};
  struct Case {
    const char* what;
    std::function<void(TestScene&)> change;
    Entries extra;
    uint16_t treeVertices = 3;
  };
  std::vector<Case> cases = {
      {"fine", [](TestScene&) {}, {}},
      {"texture index beyond the list", [](TestScene& s) { s.objects[0].faces[1].texture = 2; }, {}},
      {"vertex index beyond the list", [](TestScene& s) { s.objects[0].faces[0].corners[2] = 6; }, {}},
      {"tree vertex beyond the list", [](TestScene&) {}, {}, 2},
      {"tree face beyond the list", [](TestScene& s) { s.objects[0].faces.pop_back(); }, {}},
      {"no camera target key", [](TestScene& s) { s.targets.clear(); }, {}},
      {"no camera eye key", [](TestScene& s) { s.eyes.clear(); }, {}},
      {"no position key", [](TestScene& s) { s.objects[0].positions.clear(); }, {}},
      {"no rotation key", [](TestScene& s) { s.objects[0].rotations.clear(); }, {}},
      {"a picture without lmap.log", [](TestScene&) {}, {{"map.0/o00f001.png", picture}}},
      {"lmap.log short of a face", [](TestScene&) {},
       {{"map.0/o00f000.png", picture}, {"map.0/o00f001.png", picture}, {"map.0/lmap.log", Corners({entry})}}},
  };
  for (const Case& c : cases) {
    TestScene scene = TreeScene();
    c.change(scene);
    Entries entries = c.extra;
    entries.insert(entries.begin(), {"s.bsp", WithTreeVertices(scene.Bytes(), c.treeVertices)});
    dat_InitFileSystem(dir_.Write("tarnu.dat", MakeArchive(entries)).c_str(), true);
    EXPECT_EQ(scn_Load(0, "s.bsp"), std::string(c.what) == "fine") << c.what;
    EXPECT_EQ(scn_Slot(0) != nullptr, std::string(c.what) == "fine") << c.what;
  }
  EXPECT_FALSE(scn_Load(0, "missing.bsp"));
  EXPECT_FALSE(scn_Load(-1, "s.bsp"));
  EXPECT_FALSE(scn_Load(8, "s.bsp"));
}

TEST_F(SceneTest, SceneWithoutCameraIsRefused) {
  std::string bytes = "BSP\n";
  bytes += std::string(4, '\0');
  PutU16(bytes, 0), PutU16(bytes, 0), PutU16(bytes, 0);
  dat_InitFileSystem(dir_.Write("tarnu.dat", MakeArchive({{"s.bsp", bytes}})).c_str(), true);
  EXPECT_FALSE(scn_Load(0, "s.bsp"));
}

// ---- The plug-in -------------------------------------------------------------------------------

class ScenePlugIn : public SceneTest {
 protected:
  void SetUp() override {
    TestScene one, two;
    one.objects.push_back(TestObject().Triangle(kBottomLeft, kBottomRight, kTopLeft));
    two.objects.push_back(TestObject().Triangle({-50, -50, 0}, {50, -50, 0}, {0, 50, 0}));
    dat_InitFileSystem(dir_.Write("tarnu.dat", MakeArchive({{"one.bsp", one.Bytes()}, {"two.bsp", two.Bytes()}})).c_str(),
                       true);
  }
};

TEST_F(ScenePlugIn, AsksInThenItsValuesAndDrawsOverIn) {
  Harness h("s = scene(bsp=one.bsp,idx=2,in=d,xfov=xf,yfov=yf,xwin=xw,ywin=yw,frame=f);\n"
            "d = fork();\nxf = fork();\nyf = fork();\nxw = fork();\nyw = fork();\nf = fork();\n");
  h.InjectStream("d", 8, 8, std::vector<uint8_t>(64, kBackground));
  for (const char* label : {"xf", "yf"}) h.InjectValue(label, 10);
  for (const char* label : {"xw", "yw"}) h.InjectValue(label, 8);
  h.InjectValue("f", 0);
  Bitmap* picture = h.Request("s", 8, 8);
  EXPECT_EQ(h.log, (RequestLog{"d 8x8", "yf", "xf", "yw", "xw", "f"}));
  EXPECT_EQ(Pixels(picture)[4 * 8 + 3], 255);
  EXPECT_EQ(Pixels(picture)[0], kBackground);
}

// A later scene with the same idx replaces the slot's scene for the earlier plug-in too.
TEST_F(ScenePlugIn, SameSlotIsShared) {
  Harness h("a = scene(bsp=one.bsp,idx=1,xfov=10,yfov=10,xwin=8,ywin=8);\n"
            "b = scene(bsp=two.bsp,idx=1,xfov=10,yfov=10,xwin=8,ywin=8);\n");
  PlugIn* a = h.Get("a");
  EXPECT_EQ(Pixels(a->RequestStream(8, 8))[2 * 8 + 6], 0);  // the first scene's triangle misses it
  h.Get("b");
  EXPECT_EQ(Pixels(a->RequestStream(8, 8))[2 * 8 + 6], 255);
}

TEST_F(ScenePlugIn, UnloadableScenesStopTheBuild) {
  struct {
    const char* parameters;
    const char* line;
  } cases[] = {
      {"bsp=none.bsp", "-> Error: 3d scene 'none.bsp' !\n"},
      {"bsp=one.bsp,idx=8", "-> Error: 3d scene 'one.bsp' !\n"},
      {"bsp=one.bsp,idx=-1", "-> Error: 3d scene 'one.bsp' !\n"},
      {"idx=0", "-> Error: 3d scene '' !\n"},
  };
  for (const auto& c : cases) {
    Harness h(std::string("s = scene(") + c.parameters + ");\n");
    try {
      h.Get("s");
      ADD_FAILURE() << c.parameters;
    } catch (const FatalError& error) {
      EXPECT_STREQ(error.what(), c.line);
      EXPECT_EQ(error.status(), 1);
    }
  }
}

}  // namespace
