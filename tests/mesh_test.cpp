// Meshes: the loader on hand-written tiny files (normals, deltas, every refusal), the pose between
// key frames, the bump table, the highlight map, the depth sort, and the renderer: every shading
// mode on a two-triangle mesh against the fillers called with hand-worked arguments, the rotation
// against three turns about the axes, culling, the near plane and the order of overlapping faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "platform/archive.h"
#include "platform/bitmap.h"
#include "render3d/bump.h"
#include "render3d/fill.h"
#include "render3d/mesh.h"
#include "render3d/mesh_render.h"
#include "tests/mesh_fixture.h"
#include "tests/support.h"

namespace {

using Bytes = std::vector<uint8_t>;

void ExpectNear(const MeshVector& actual, const MeshVector& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-3) << what;
}

// ---- Loading ----------------------------------------------------------------------------------

// Two faces at a right angle sharing the edge 0-2; vertex 4 belongs to no face. Face (0 1 2) has
// the normal (0, 0, 4), face (0 2 3) the normal (8, 0, 0): twice as large, so it weighs twice.
MeshFile Corner() {
  return {{{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 4}, {5, 5, 5}}},
          {{0, 1, 2}, {0, 2, 3}},
          {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.25f}, {1, 1}}};
}

TEST(MeshLoad, FieldsAndVertexNormals) {
  std::unique_ptr<Mesh> mesh = ReadMesh(Corner().Bytes());
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->frameCount, 1);
  EXPECT_EQ(mesh->vertexCount, 5);
  EXPECT_EQ(mesh->faceCount, 2);
  EXPECT_EQ(mesh->faces, (std::vector<MeshFace>{{0, 1, 2}, {0, 2, 3}}));
  EXPECT_EQ(mesh->positions[3], (MeshVector{0, 0, 4}));
  EXPECT_FLOAT_EQ(mesh->texCoords[3].u, 127.5f);
  EXPECT_FLOAT_EQ(mesh->texCoords[3].v, 63.75f);
  EXPECT_FLOAT_EQ(mesh->texCoords[4].u, 255);
  // Shared vertices: the mean (4, 0, 2) scaled to 128 = (256, 0, 128) / sqrt(5).
  MeshVector shared{114.486893f, 0, 57.2434464f};
  ExpectNear(mesh->normals[0], shared, "vertex 0");
  ExpectNear(mesh->normals[2], shared, "vertex 2");
  ExpectNear(mesh->normals[1], {0, 0, 128}, "vertex 1");
  ExpectNear(mesh->normals[3], {128, 0, 0}, "vertex 3");
  EXPECT_EQ(mesh->normals[4], (MeshVector{0, 0, 0})) << "a vertex of no face is never shaded";
  EXPECT_TRUE(mesh->positionDeltas.empty());
  EXPECT_EQ(mesh->order.size(), 2u);
  EXPECT_EQ(mesh->current.size(), 5u);
}

// A vertex whose faces have no area keeps a normal of length 0 (divided by 1, not by 0).
TEST(MeshLoad, FacesWithoutAreaGiveNoNormal) {
  std::unique_ptr<Mesh> mesh = ReadMesh(MeshFile{{{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}}, {{0, 1, 2}}, {{0, 0}, {0, 0}, {0, 0}}}.Bytes());
  ASSERT_TRUE(mesh);
  for (const MeshVector& n : mesh->normals) EXPECT_EQ(n, (MeshVector{0, 0, 0}));
}

// Three frames: every frame's deltas lead to the next, the last one's back to frame 0; normals
// are each frame's own.
TEST(MeshLoad, KeyFrameDeltas) {
  MeshFile file{{{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {{1, 2, 3}, {11, 2, 3}, {1, 12, 3}}},
                {{0, 1, 2}},
                {{0, 0}, {0, 0}, {0, 0}}};
  std::unique_ptr<Mesh> mesh = ReadMesh(file.Bytes());
  ASSERT_TRUE(mesh);
  ASSERT_EQ(mesh->positionDeltas.size(), 9u);
  EXPECT_EQ(mesh->positionDeltas[2], (MeshVector{0, -10, 10}));  // frame 0 -> 1, vertex 2
  EXPECT_EQ(mesh->positionDeltas[5], (MeshVector{1, 12, -7}));   // frame 1 -> 2
  EXPECT_EQ(mesh->positionDeltas[8], (MeshVector{-1, -2, -3}));  // frame 2 -> 0
  EXPECT_EQ(mesh->normals[0], (MeshVector{0, 0, 128}));
  EXPECT_EQ(mesh->normals[3], (MeshVector{0, -128, 0}));
  EXPECT_EQ(mesh->normals[6], (MeshVector{0, 0, 128}));
  EXPECT_EQ(mesh->normalDeltas[0], (MeshVector{0, -128, -128}));
  EXPECT_EQ(mesh->normalDeltas[3], (MeshVector{0, 128, 128}));
  EXPECT_EQ(mesh->normalDeltas[6], (MeshVector{0, 0, 0}));
}

TEST(MeshLoad, Refusals) {
  std::string good = Corner().Bytes();
  std::string badCorner = good;
  badCorner[6 + 5 * 12 + 3 * 2] = 5;  // face 1, corner 0: vertex 5 of 5
  std::string farCorner = good;
  farCorner[6 + 5 * 12 + 5 * 2 + 1] = char(0xff);  // face 1, corner 2: vertex 0xff03
  std::string promise;  // 65535 frames of 65535 vertices and faces, in six bytes
  Put16(promise, 65535), Put16(promise, 65535), Put16(promise, 65535);
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header cut", good.substr(0, 5)},
      {"positions cut", good.substr(0, 6 + 5 * 12 - 1)},
      {"faces cut", good.substr(0, 6 + 5 * 12 + 2 * 6 - 1)},
      {"texture coordinates cut", good.substr(0, good.size() - 1)},
      {"corner beyond the last vertex", badCorner},
      {"corner far beyond", farCorner},
      {"counts far beyond the file", promise},
  };
  for (const auto& c : cases) EXPECT_FALSE(ReadMesh(c.bytes)) << c.what;
  EXPECT_TRUE(ReadMesh(good + "more bytes of the next entry"));
}

TEST(MeshLoad, CountsOfZero) {
  std::string none;
  Put16(none, 0), Put16(none, 0), Put16(none, 0);
  std::unique_ptr<Mesh> empty = ReadMesh(none);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->vertexCount, 0);
  MeshFile noFrames{{}, {}, {{0, 0}, {1, 1}}};  // vertices without positions
  std::unique_ptr<Mesh> frameless = ReadMesh(noFrames.Bytes());
  ASSERT_TRUE(frameless);
  EXPECT_EQ(frameless->vertexCount, 2);
}

TEST(MeshLoad, FromTheArchive) {
  TempDir dir;
  dat_InitFileSystem(dir.Write("tarnu.dat", MakeArchive({{"Ring.MSH", Corner().Bytes()}, {"cut.msh", "\1\0"}})).c_str(), true);
  std::unique_ptr<Mesh> mesh = mesh_Load("ring.msh");
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->vertexCount, 5);
  EXPECT_FALSE(mesh_Load("cut.msh"));
  EXPECT_FALSE(mesh_Load("missing.msh"));
}

// ---- The pose ---------------------------------------------------------------------------------

TEST(MeshPose, BlendsBetweenKeyFramesAndWraps) {
  // Vertex 0 moves from x = 0 (frame 0) to x = 100 (frame 1); the face turns its normal from +z
  // to -y.
  MeshFile file{{{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{100, 0, 0}, {110, 0, 0}, {100, 0, 10}}},
                {{0, 1, 2}},
                {{0, 0}, {0, 0}, {0, 0}}};
  std::unique_ptr<Mesh> mesh = ReadMesh(file.Bytes());
  ASSERT_TRUE(mesh);
  struct {
    float frame, x, ny, nz;
  } cases[] = {
      {0, 0, 0, 128},       {0.25f, 25, -32, 96},  {1, 100, -128, 0},   {1.5f, 50, -64, 64},
      {2.25f, 25, -32, 96}, {-0.5f, 50, -64, 64},  {-1.75f, 25, -32, 96}, {7, 100, -128, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0, 128}, {std::numeric_limits<float>::infinity(), 0, 0, 128},
  };
  for (const auto& c : cases) {
    mesh_SetFrame(*mesh, c.frame);
    std::string what = "frame " + std::to_string(c.frame);
    ExpectNear(mesh->current[0], {c.x, 0, 0}, what);
    ExpectNear(mesh->currentNormals[0], {0, c.ny, c.nz}, what);
  }
}

TEST(MeshPose, OneKeyFrameIgnoresTheFrame) {
  std::unique_ptr<Mesh> mesh = ReadMesh(Corner().Bytes());
  ASSERT_TRUE(mesh);
  for (float frame : {0.f, 0.5f, -3.f, 1e9f}) {
    mesh_SetFrame(*mesh, frame);
    EXPECT_EQ(mesh->current, mesh->positions);
    EXPECT_EQ(mesh->currentNormals, mesh->normals);
  }
}

// ---- Bump table and highlight map -------------------------------------------------------------

TEST(Bump, OffsetsFromTheNeighboursSlopes) {
  Bitmap* heights = bmp_Create(256, 256);
  heights->at(10, 20) = 100;
  heights->at(0, 5) = 50;
  auto table = std::make_unique<BumpTable>();
  table->offsets.fill(7);
  bump_Build(*heights, *table);
  auto at = [&](int x, int y) { return table->offsets[size_t(y * 256 + x)]; };
  EXPECT_EQ(at(9, 20), -100);    // left of the bump: dx = 0 - 100
  EXPECT_EQ(at(11, 20), 100);
  EXPECT_EQ(at(10, 19), -25600);  // above: dy = 0 - 100
  EXPECT_EQ(at(10, 21), 25600);
  EXPECT_EQ(at(10, 20), 0);
  EXPECT_EQ(at(1, 5), 50);        // a border pixel is still a neighbour
  EXPECT_EQ(at(0, 5), 0);         // the border itself has no entry
  long nonZero = std::count_if(table->offsets.begin(), table->offsets.end(), [](int32_t o) { return o != 0; });
  EXPECT_EQ(nonZero, 5);
  bmp_Destroy(heights);

  Bitmap* small = bmp_Create(16, 16);
  small->at(3, 3) = 9;
  bump_Build(*small, *table);
  EXPECT_TRUE(std::all_of(table->offsets.begin(), table->offsets.end(), [](int32_t o) { return o == 0; }));
  bmp_Destroy(small);
}

TEST(HighlightMap, SoftSpotOfLight) {
  const uint8_t* map = mesh_HighlightMap();
  auto at = [&](int u, int v) { return int(map[v * 256 + u]); };
  EXPECT_EQ(at(128, 128), 255);
  EXPECT_EQ(at(64, 128), 31);   // 255 x sin(pi / 4)^6 = 31.9
  EXPECT_EQ(at(128, 64), 31);
  EXPECT_EQ(at(64, 64), 3);
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(at(0, i), 0);
    EXPECT_EQ(at(i, 0), 0);
  }
  EXPECT_EQ(at(255, 128), 0);    // sin(3.13)^6 is below 1/255
  EXPECT_EQ(mesh_HighlightMap(), map) << "made once";
}

// ---- The depth sort ---------------------------------------------------------------------------

std::vector<int32_t> SortedFaces(std::vector<int32_t> keys) {
  std::vector<MeshOrder> order;
  for (size_t k = 0; k < keys.size(); k++) order.push_back({int32_t(k), keys[k]});
  mesh_SortDepths(order);
  std::vector<int32_t> faces;
  for (const MeshOrder& o : order) faces.push_back(o.face);
  return faces;
}

// The order of equal keys is the partition's, not the input's.
TEST(DepthSort, HoarePartitionAroundTheMiddle) {
  EXPECT_EQ(SortedFaces({3, 1, 3, 2}), (std::vector<int32_t>{1, 3, 2, 0}));
  EXPECT_EQ(SortedFaces({5, 5}), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(SortedFaces({5, 5, 5}), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(SortedFaces({5, 5, 5, 5}), (std::vector<int32_t>{2, 3, 0, 1}));
  EXPECT_EQ(SortedFaces({}), (std::vector<int32_t>{}));
  EXPECT_EQ(SortedFaces({-7}), (std::vector<int32_t>{0}));
}

TEST(DepthSort, SortsEveryArrangement) {
  std::mt19937 random(3);
  for (size_t n : {2u, 17u, 1000u, 65535u}) {
    std::vector<std::vector<int32_t>> inputs(5, std::vector<int32_t>(n));
    std::iota(inputs[0].begin(), inputs[0].end(), -int32_t(n / 2));                 // ascending
    std::iota(inputs[1].rbegin(), inputs[1].rend(), 0);                             // descending
    std::fill(inputs[2].begin(), inputs[2].end(), 9);                               // all equal
    for (int32_t& k : inputs[3]) k = int32_t(random() % 7) - 3;                      // few values
    for (int32_t& k : inputs[4]) k = int32_t(random()) ;                             // any
    for (const std::vector<int32_t>& keys : inputs) {
      std::vector<int32_t> faces = SortedFaces(keys);
      std::vector<int32_t> seen(faces);
      std::sort(seen.begin(), seen.end());
      std::vector<int32_t> all(n);
      std::iota(all.begin(), all.end(), 0);
      ASSERT_EQ(seen, all) << "a permutation, n = " << n;
      for (size_t k = 1; k < n; k++) ASSERT_LE(keys[size_t(faces[k - 1])], keys[size_t(faces[k])]) << "n = " << n;
    }
  }
}

// The quicksort as plainly written, one branch a key: what the sort must match entry for entry.
void PlainQuicksort(std::vector<MeshOrder>& order, int32_t lo, int32_t hi) {
  while (lo < hi) {
    int32_t i = lo, j = hi;
    const int32_t pivot = order[size_t(lo + hi) / 2].key;
    while (i <= j) {
      while (order[size_t(i)].key < pivot) i++;
      while (order[size_t(j)].key > pivot) j--;
      if (i <= j) std::swap(order[size_t(i++)], order[size_t(j--)]);
    }
    PlainQuicksort(order, lo, j);
    lo = i;
  }
}

// Every size up to a few blocks of 64 keys and some large ones, in arrangements that make the
// partition end in each of its ways: few values (many equal to the pivot), many values, rising,
// falling, all equal, and keys at the ends of the integers.
TEST(DepthSort, MatchesThePlainQuicksort) {
  std::mt19937 random(5);
  using Arrange = std::function<int32_t(size_t k, size_t n)>;
  const std::pair<const char*, Arrange> arrangements[] = {
      {"few values", [&](size_t, size_t) { return int32_t(random() % 3); }},
      {"some values", [&](size_t, size_t) { return int32_t(random() % 40) - 20; }},
      {"many values", [&](size_t, size_t) { return int32_t(random()); }},
      {"rising with ties", [&](size_t k, size_t) { return int32_t(k / 3); }},
      {"falling with ties", [&](size_t k, size_t n) { return int32_t((n - k) / 2); }},
      {"all equal", [&](size_t, size_t) { return 7; }},
      {"extremes", [&](size_t, size_t) {
         return random() % 2 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
       }},
  };
  std::vector<size_t> sizes(200);
  std::iota(sizes.begin(), sizes.end(), 0);
  sizes.insert(sizes.end(), {1000, 2000, 4096, 65535});
  for (const auto& [name, arrange] : arrangements)
    for (size_t n : sizes)
      for (int round = 0; round < (n < 200 ? 20 : 2); round++) {
        std::vector<MeshOrder> order(n);
        for (size_t k = 0; k < n; k++) order[k] = {int32_t(k), arrange(k, n)};
        std::vector<MeshOrder> expected = order;
        PlainQuicksort(expected, 0, int32_t(n) - 1);
        mesh_SortDepths(order);
        for (size_t k = 0; k < n; k++)
          ASSERT_EQ(order[k].face, expected[k].face) << name << ", " << n << " entries, entry " << k;
      }
}

// ---- Rendering --------------------------------------------------------------------------------

// A 256 x 256 texture with a different texel almost everywhere.
const Bitmap& Texture() {
  static Bitmap* texture = [] {
    Bitmap* t = bmp_Create(256, 256);
    for (int v = 0; v < 256; v++)
      for (int u = 0; u < 256; u++) t->at(u, v) = uint8_t(u * 7 + v * 3 + (u * v >> 5));
    return t;
  }();
  return *texture;
}

const BumpTable& Bumps() {
  static const std::unique_ptr<BumpTable> table = [] {
    Bitmap* heights = bmp_Create(256, 256);
    for (int v = 0; v < 256; v++)
      for (int u = 0; u < 256; u++) heights->at(u, v) = uint8_t((u * u + v * 5) % 23 * 4);
    auto t = std::make_unique<BumpTable>();
    bump_Build(*heights, *t);
    bmp_Destroy(heights);
    return t;
  }();
  return *table;
}

Bytes Render(Mesh& mesh, const MeshView& view, int32_t width, int32_t height, const BumpTable* bump = nullptr) {
  Bitmap* target = bmp_Create(width, height);
  EXPECT_EQ(&mesh_Render(mesh, view, bump, &Texture(), *target), target);
  Bytes pixels(target->pixels, target->pixels + size_t(width) * size_t(height));
  bmp_Destroy(target);
  return pixels;
}

// What the fillers draw when called directly on a blank target set up as a render sets it.
Bytes Drawn(int32_t width, int32_t height, int32_t mode, const BumpTable* bump, const std::function<void()>& draw) {
  Bytes pixels(size_t(width) * size_t(height));
  const uint8_t* image = mode <= 5 ? mesh_HighlightMap() : Texture().pixels;
  rnd_SetTarget(width, height, mode, pixels.data(), image, mesh_HighlightMap(), bump ? bump->offsets.data() : nullptr);
  draw();
  return pixels;
}

MeshView RoofView(int32_t type) {
  MeshView view;
  view.type = type;
  view.skew = 400;
  view.rr = 255, view.gg = 255, view.bb = 40;
  view.r = 200;
  if (type == kMeshScreenPlaced) view.x = 8, view.y = 8;  // placed where the others are centred
  return view;
}

struct RoofFace {
  FillCorner c[3];
  FillTexCoord t[3], e[3];
  int32_t i[3];
  int32_t s;
};

// Vertex 3 on the screen: 400 x 8 / 408 from the centre, as a float.
const float kRoofCorner = float(400.f * 8.f / 408.f + 8.0);

// Far face first.
const RoofFace kRoof[2] = {
    {{{16, 0, 0}, {kRoofCorner, kRoofCorner, 8}, {0, 16, 0}},
     {{255, 0}, {255, 255}, {0, 255}},
     {{158, 98}, {180, 76}, {158, 98}},
     {112, 84, 112},
     344},
    {{{0, 0, 0}, {16, 0, 0}, {0, 16, 0}},
     {{0, 0}, {255, 0}, {0, 255}},
     {{128, 128}, {158, 98}, {158, 98}},
     {128, 112, 112},
     368},
};

void DrawRoofFace(const RoofFace& f, int32_t mode, bool bumped) {
  const FillCorner* c = f.c;
  switch (mode) {
    case 0:
      fill_Line(c[0], c[1], 40), fill_Line(c[1], c[2], 40), fill_Line(c[0], c[2], 40);
      break;
    case 1: {
      float k = float(f.s / 192.0);
      fill_Flat(c[0], c[1], c[2], int32_t(40 * (k * k)));  // 128 and 146
      break;
    }
    case 2:
    case 7:
      if (bumped)
        fill_Bump(c[0], c[1], c[2], f.t[0], f.t[1], f.t[2], f.e[0], f.e[1], f.e[2], 40);
      else
        fill_Texture(c[0], c[1], c[2], f.e[0], f.e[1], f.e[2], 40);
      break;
    case 3:
      fill_FlatAdd(c[0], c[1], c[2], f.s == 344 ? 35 : 38);  // 40 x s / 384
      break;
    case 4:
      fill_Flat(c[0], c[1], c[2], 40);
      break;
    case 5:
      fill_Gouraud(c[0], c[1], c[2], f.i[0], f.i[1], f.i[2], 40);
      break;
    case 6:
      fill_Texture(c[0], c[1], c[2], f.t[0], f.t[1], f.t[2], 40);
      break;
    case 8:
      fill_Bump(c[0], c[1], c[2], f.t[0], f.t[1], f.t[2], f.e[0], f.e[1], f.e[2], 40);
      break;
    case 9:
      fill_TextureGouraud(c[0], c[1], c[2], f.t[0], f.t[1], f.t[2], f.i[0] - 5, f.i[1] - 5, f.i[2] - 5);
      break;
  }
}

void DrawRoof(int32_t mode, bool bumped) {
  for (const RoofFace& f : kRoof) DrawRoofFace(f, mode, bumped);
  if (mode == 10)
    for (FillCorner dot : {FillCorner{0, 0, 0}, FillCorner{16, 0, 0}, FillCorner{0, 16, 0}, FillCorner{kRoofCorner, kRoofCorner, 8}})
      fill_Dot(dot, 200, 40);
}

TEST(MeshRender, EveryModeHandsTheFillersTheRoof) {
  std::unique_ptr<Mesh> mesh = ReadMesh(Roof().Bytes());
  ASSERT_TRUE(mesh);
  for (int32_t mode = 0; mode < kMeshModeCount; mode++)
    for (bool bumped : {false, true}) {
      const BumpTable* bump = bumped ? &Bumps() : nullptr;
      Bytes expected = Drawn(16, 16, mode, bump, [&] { DrawRoof(mode, bumped); });
      EXPECT_EQ(Render(*mesh, RoofView(mode), 16, 16, bump), expected) << "mode " << mode << (bumped ? " with bumps" : "");
      EXPECT_NE(expected, Bytes(256, 0)) << "mode " << mode << " draws something";
    }
}

// One triangle looking straight at the eye, pictures written out: (0, 0), (8, 0), (0, 8) on an
// 8 x 8 target, the bottom row and one-pixel spans left out.
TEST(MeshRender, FlatTrianglePictures) {
  MeshFile file{{{{-4, 4, 0}, {4, 4, 0}, {-4, -4, 0}}}, {{0, 1, 2}}, {{0, 0}, {0, 0}, {0, 0}}};
  std::unique_ptr<Mesh> mesh = ReadMesh(file.Bytes());
  ASSERT_TRUE(mesh);
  auto staircase = [](uint8_t v) {
    Bytes p(64, 0);
    for (int y = 0; y < 7; y++)
      for (int x = 0; x <= 7 - y; x++) p[size_t(y * 8 + x)] = v;
    return p;
  };
  MeshView view = RoofView(kMeshLitFlat);
  // s = 384: k = (384 / 192)^2 = 4, so 40 becomes 160; rr and gg only reach bytes the pixels never see.
  EXPECT_EQ(Render(*mesh, view, 8, 8), staircase(160));
  view.rr = 0, view.gg = 0;
  EXPECT_EQ(Render(*mesh, view, 8, 8), staircase(160));
  view.type = kMeshGlow;  // k = 384 / 384
  EXPECT_EQ(Render(*mesh, view, 8, 8), staircase(40));
  view.type = kMeshSmooth;  // intensity 128 everywhere
  EXPECT_EQ(Render(*mesh, view, 8, 8), staircase(168));
  view.type = kMeshScreenPlaced;  // projected around (6, 5) instead: (2, 1), (10, 1), (2, 9)
  view.x = 6, view.y = 5;
  const Bytes placed = {
      0, 0, 0,  0,  0,  0,  0,  0,   //
      0, 0, 40, 40, 40, 40, 40, 40,  //
      0, 0, 40, 40, 40, 40, 40, 40,  //
      0, 0, 40, 40, 40, 40, 40, 40,  //
      0, 0, 40, 40, 40, 40, 40, 0,   //
      0, 0, 40, 40, 40, 40, 0,  0,   //
      0, 0, 40, 40, 40, 0,  0,  0,   //
      0, 0, 40, 40, 0,  0,  0,  0,   //
  };
  EXPECT_EQ(Render(*mesh, view, 8, 8), placed);
}

// Mesh positions as the fillers receive them, read back from the current arrays after a render
// into a target without pixels.
std::vector<MeshVector> Projected(Mesh& mesh, const MeshView& view, int32_t width = 16, int32_t height = 16) {
  Bitmap nowhere{width, height, nullptr, {}};
  mesh_Render(mesh, view, nullptr, nullptr, nowhere);
  return mesh.current;
}

// The rotation turns by c about z, then a about x, then b about y, each the other way round than
// the right-hand rule (x' = Rz(-c) Rx(-a) Ry(-b) x).
TEST(MeshRender, RotationAboutTheAxes) {
  MeshFile file{{{{10, 20, 30}, {-7, 3, 11}}}, {}, {{0, 0}, {0, 0}}};
  std::unique_ptr<Mesh> mesh = ReadMesh(file.Bytes());
  ASSERT_TRUE(mesh);
  struct {
    float a, b, c;
  } turns[] = {{0, 0, 0}, {float(M_PI / 2), 0, 0}, {0, float(M_PI / 2), 0}, {0, 0, float(M_PI / 2)}, {0.3f, -1.1f, 2.5f}};
  for (const auto& t : turns) {
    MeshView view;
    view.type = kMeshSmooth;
    view.a = t.a, view.b = t.b, view.c = t.c;
    view.skew = 400;
    std::vector<MeshVector> screen = Projected(*mesh, view);
    for (size_t v = 0; v < 2; v++) {
      const MeshVector& p = mesh->positions[v];
      double sa = std::sin(double(t.a)), ca = std::cos(double(t.a)), sb = std::sin(double(t.b)), cb = std::cos(double(t.b));
      double sc = std::sin(double(t.c)), cc = std::cos(double(t.c));
      // Ry(-b), then Rx(-a), then Rz(-c).
      double x1 = cb * p.x - sb * p.z, y1 = p.y, z1 = sb * p.x + cb * p.z;
      double x2 = x1, y2 = ca * y1 + sa * z1, z2 = -sa * y1 + ca * z1;
      double x3 = cc * x2 + sc * y2, y3 = -sc * x2 + cc * y2, z3 = z2;
      double d = z3 + 400;
      MeshVector expected{float(400 * x3 / d + 8), float(8 - 400 * y3 / d), float(z3)};
      ExpectNear(screen[v], expected, "a " + std::to_string(t.a) + " b " + std::to_string(t.b) + " c " + std::to_string(t.c));
    }
  }
}

TEST(MeshRender, PlacementAndProjection) {
  MeshFile file{{{{2.9f, -2.9f, 0}, {10, 10, 100}, {4, 4, -400}, {-6, 2, -200}}}, {}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}};
  std::unique_ptr<Mesh> mesh = ReadMesh(file.Bytes());
  ASSERT_TRUE(mesh);
  MeshView view;
  view.skew = 800;
  view.x = 1, view.y = 3, view.z = 100;
  std::vector<MeshVector> p = Projected(*mesh, view, 20, 10);
  // (2.9, -2.9) enters as (2, -2); moved by (1, -3) and 100 deeper: D = 500.
  ExpectNear(p[0], {800.f * 3 / 500 + 10, 5 - 800.f * -5 / 500, 100}, "truncated");
  ExpectNear(p[1], {800.f * 11 / 600 + 10, 5 - 800.f * 7 / 600, 200}, "deeper");
  // -400 + 100: D = 100.
  ExpectNear(p[2], {800.f * 5 / 100 + 10, 5 - 800.f * 1 / 100, -300}, "near");
  view.z = 0;
  p = Projected(*mesh, view, 20, 10);
  ExpectNear(p[2], {5, 1, -400}, "in the eye's plane: not projected");
  view.type = kMeshScreenPlaced;  // not moved: projected around (x, y)
  p = Projected(*mesh, view, 20, 10);
  ExpectNear(p[3], {800.f * -6 / 200 + 1, 3 - 800.f * 2 / 200, -200}, "placed");
  ExpectNear(p[2], {4, 4, -400}, "placed, in the eye's plane");
}

// Modes 0 and 3 draw both sides; the others leave out faces that wind the other way on the screen.
TEST(MeshRender, BackFaces) {
  MeshFile file = Roof();
  for (auto& face : file.faces) std::swap(face[1], face[2]);
  std::unique_ptr<Mesh> mesh = ReadMesh(file.Bytes());
  ASSERT_TRUE(mesh);
  for (int32_t mode = 0; mode < kMeshDots; mode++) {
    Bytes pixels = Render(*mesh, RoofView(mode), 16, 16, &Bumps());
    bool blank = pixels == Bytes(256, 0);
    EXPECT_EQ(blank, mode != kMeshWire && mode != kMeshGlow) << "mode " << mode;
  }
}

// A face with a corner at the eye's depth or nearer is left out; so is a dot there.
TEST(MeshRender, NearPlane) {
  for (float depth : {-399.f, -400.f, -401.f}) {
    // The near corner lands at (4, 12) from depth -399 (skew 4 over D = 1).
    MeshFile file{{{{-1, 1, 0}, {1, 1, 0}, {-1, -1, depth}}}, {{0, 1, 2}}, {{0, 0}, {0, 0}, {0, 0}}};
    std::unique_ptr<Mesh> mesh = ReadMesh(file.Bytes());
    ASSERT_TRUE(mesh);
    MeshView view = RoofView(kMeshScreenPlaced);
    view.skew = 4;
    EXPECT_EQ(Render(*mesh, view, 16, 16) != Bytes(256, 0), depth > -400) << "face, depth " << depth;
    // A dot of radius 1 (799 / 799 or 800 / 799 or 801 / 799) that would land on the target from
    // any of the three depths: (11, 5), unprojected (6, 6), or (5, 11).
    MeshFile dot{{{{6, 6, depth}}}, {}, {{0, 0}}};
    mesh = ReadMesh(dot.Bytes());
    view.type = kMeshDots;
    view.skew = 0.5f;
    view.r = 799;
    EXPECT_EQ(Render(*mesh, view, 16, 16) != Bytes(256, 0), depth > -400) << "dot, depth " << depth;
  }
}

// Whether a face shows, and its depth key, do not depend on where it stands in the face list:
// the renderer takes faces four at a time and the rest one by one. Each kind of face stands in
// every place of seven, the others drawing nothing (their three corners are one vertex), and
// draws as it does alone; every entry of the depth order keys its face by the truncated sum of
// its corners' depths (-2^31 where that sum has no 32-bit integer part).
TEST(MeshRender, FacesShowWhereverTheyStand) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Kind {
    const char* name;
    std::vector<MeshVector> corners;
    bool culled, both;  // drawn where faces turned away are left out (mode 4), and where not (mode 3)
  };
  const Kind kinds[] = {
      {"turned towards the eye", {{-300, 300, 0}, {300, 300, 0}, {-300, -300, 0}}, true, true},
      {"turned away", {{-300, 300, 0}, {-300, -300, 0}, {300, 300, 0}}, false, true},
      {"a corner at the eye's depth", {{-300, 300, 0}, {300, 300, 0}, {-300, 300, -400}}, false, false},
      {"a corner no arithmetic places", {{-300, 300, 0}, {300, 300, nan}, {-300, -300, 0}}, false, false},
  };
  constexpr uint32_t kFaces = 7;
  for (const Kind& kind : kinds)
    for (int32_t mode : {kMeshScreenPlaced, kMeshGlow}) {
      MeshView view = RoofView(mode);
      view.skew = 16;  // 300 across at depth 0: 12 pixels
      MeshFile alone{{kind.corners}, {{0, 1, 2}}, {{0, 0}, {0, 0}, {0, 0}}};
      std::unique_ptr<Mesh> single = ReadMesh(alone.Bytes());
      ASSERT_TRUE(single);
      const Bytes expected = Render(*single, view, 16, 16);
      EXPECT_EQ(expected != Bytes(256, 0), mode == kMeshGlow ? kind.both : kind.culled) << kind.name << ", mode " << mode;
      for (uint32_t place = 0; place < kFaces; place++) {
        MeshFile file = alone;
        file.frames[0].push_back({5, 5, float(place) * 10});  // vertex 3: the faces of no area
        file.uv.push_back({0, 0});
        file.faces.assign(kFaces, {3, 3, 3});
        file.faces[place] = {0, 1, 2};
        std::unique_ptr<Mesh> mesh = ReadMesh(file.Bytes());
        ASSERT_TRUE(mesh);
        EXPECT_EQ(Render(*mesh, view, 16, 16), expected) << kind.name << ", mode " << mode << ", face " << place;
        ASSERT_EQ(mesh->order.size(), kFaces);
        for (const MeshOrder& entry : mesh->order) {
          const MeshFace& f = mesh->faces[size_t(entry.face)];
          const float sum = mesh->current[size_t(f[0])].z + mesh->current[size_t(f[1])].z + mesh->current[size_t(f[2])].z;
          EXPECT_EQ(entry.key, num_Trunc(sum)) << kind.name << ", face " << entry.face;
        }
      }
    }
}

// Dots: every vertex in front of the eye, faces or not, with radius (400 - depth) / r.
TEST(MeshRender, Dots) {
  MeshFile file{{{{-4, 4, 0}, {4, -4, 0}, {0, 0, -500}}}, {}, {{0, 0}, {0, 0}, {0, 0}}};
  std::unique_ptr<Mesh> mesh = ReadMesh(file.Bytes());
  ASSERT_TRUE(mesh);
  MeshView view = RoofView(kMeshDots);
  view.skew = 400;
  view.r = 400;  // radius 1: a plus sign, its middle row drawn twice
  Bytes expected = Drawn(16, 16, kMeshDots, nullptr, [] {
    fill_Dot({4, 4, 0}, 400, 40);
    fill_Dot({12, 12, 0}, 400, 40);
  });
  EXPECT_EQ(Render(*mesh, view, 16, 16), expected);
  EXPECT_EQ(expected[4 * 16 + 4], 80);
  EXPECT_EQ(expected[3 * 16 + 4], 40);
}

// Overlapping faces: the nearer one is drawn last whatever the file's order; among equal depths
// the quicksort decides (of four, the third ends on top).
TEST(MeshRender, DepthOrderOfOverlappingFaces) {
  // Full-target triangles at depth z; face k's texture coordinates all point at texel (10k + 5, 7).
  auto layers = [](std::vector<float> depths) {
    MeshFile file;
    file.frames.emplace_back();
    for (size_t k = 0; k < depths.size(); k++) {
      float z = depths[k];
      file.frames[0].insert(file.frames[0].end(), {{-40, 40, z}, {40, 40, z}, {-40, -40, z}});
      uint32_t v = uint32_t(3 * k);
      file.faces.push_back({v, v + 1, v + 2});
      float u = float(10 * k + 5.5) / 255;  // times 255 lands inside texel 10k + 5
      file.uv.insert(file.uv.end(), 3, {u, 7.5f / 255});
    }
    return file;
  };
  auto top = [&](std::vector<float> depths) {
    std::unique_ptr<Mesh> mesh = ReadMesh(layers(depths).Bytes());
    MeshView view = RoofView(kMeshTexture);
    return Render(*mesh, view, 16, 16)[2 * 16 + 2];
  };
  auto texel = [](int k) { return Texture().at(10 * k + 5, 7); };
  EXPECT_EQ(top({30, -30}), texel(1));
  EXPECT_EQ(top({-30, 30}), texel(0));
  EXPECT_EQ(top({10, 0, 20}), texel(1));
  EXPECT_EQ(top({0, 0}), texel(1));
  EXPECT_EQ(top({0, 0, 0}), texel(2));
  EXPECT_EQ(top({0, 0, 0, 0}), texel(2));
  EXPECT_EQ(top({0.9f, 0.2f, 0, 0}), texel(2)) << "the key is the truncated sum";
}

// Positions that are not numbers, not finite or beyond 32-bit integers, and texture coordinates
// that are not finite: their faces and dots are left out, the well-placed ones still draw. Wild
// angles, skews and placements draw nothing.
TEST(MeshRender, VerticesNoArithmeticPlaces) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  MeshFile file = Roof();
  // Vertices 4-7 cannot be placed; vertex 8 can, far off the target. (The wild faces have vertices
  // of their own: the roof's normals stay as they are.)
  file.frames[0].insert(file.frames[0].end(),
                        {{nan, 0, 0}, {inf, 1, 1}, {-inf, 1e38f, 3}, {1e30f, -1e30f, 0}, {1000, 1000, 0}});
  file.uv.insert(file.uv.end(), {{nan, 0}, {inf, 0}, {0, 0}, {0, 0}, {0, 0}});
  file.faces.insert(file.faces.end(), {{4, 8, 5}, {5, 6, 7}, {8, 7, 6}, {7, 8, 4}});
  std::unique_ptr<Mesh> wild = ReadMesh(file.Bytes());
  std::unique_ptr<Mesh> tame = ReadMesh(Roof().Bytes());
  ASSERT_TRUE(wild && tame);
  for (int32_t mode = 0; mode < kMeshModeCount; mode++) {
    const BumpTable* bump = mode % 2 ? &Bumps() : nullptr;
    EXPECT_EQ(Render(*wild, RoofView(mode), 16, 16, bump), Render(*tame, RoofView(mode), 16, 16, bump)) << "mode " << mode;
  }
  MeshView view = RoofView(kMeshSmooth);
  for (float angle : {nan, inf, 1e30f}) {
    view.a = angle;
    Render(*tame, view, 16, 16);
  }
  view.a = 0;
  view.frame = nan, view.skew = inf, view.x = -inf;
  EXPECT_EQ(Render(*tame, view, 16, 16), Bytes(256, 0));
}

// A face whose texture coordinates are not finite is left out where they are read.
TEST(MeshRender, TextureCoordinatesThatAreNotFinite) {
  for (float wild : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    MeshFile file = Roof();
    file.uv[3] = {wild, 0.5f};  // vertex 3: face 1 only
    std::unique_ptr<Mesh> mesh = ReadMesh(file.Bytes());
    ASSERT_TRUE(mesh);
    for (int32_t mode : {2, 6, 7, 8, 9}) {
      bool bumped = mode == 2 || mode == 7;  // without bumps these look up by the normals alone
      const BumpTable* bump = bumped ? &Bumps() : nullptr;
      Bytes expected = Drawn(16, 16, mode, bump, [&] { DrawRoofFace(kRoof[1], mode, bumped); });
      EXPECT_EQ(Render(*mesh, RoofView(mode), 16, 16, bump), expected) << "mode " << mode;
    }
  }
}

TEST(MeshRender, NothingToDraw) {
  std::string none;
  Put16(none, 0), Put16(none, 0), Put16(none, 0);
  std::unique_ptr<Mesh> empty = ReadMesh(none);
  std::unique_ptr<Mesh> frameless = ReadMesh(MeshFile{{}, {{0, 1, 1}}, {{0, 0}, {1, 1}}}.Bytes());
  ASSERT_TRUE(empty && frameless);
  for (int32_t mode = 0; mode < kMeshModeCount; mode++) {
    EXPECT_EQ(Render(*empty, RoofView(mode), 8, 8), Bytes(64, 0));
    EXPECT_EQ(Render(*frameless, RoofView(mode), 8, 8), Bytes(64, 0));
  }
}

}  // namespace
