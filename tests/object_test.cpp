// The Object plug-in: the order in which it builds its inputs and asks them, what it draws (the
// renderer with the values it asked for, onto its `in` picture), its bump picture, and its errors.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "platform/bitmap.h"
#include "platform/fatal.h"
#include "platform/picture.h"
#include "render3d/bump.h"
#include "render3d/mesh_render.h"
#include "tests/harness.h"
#include "tests/mesh_fixture.h"
#include "tests/png_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 16 x 16 grey picture of heights with slopes in both directions.
std::string HeightPicture() {
  std::vector<std::string> rows;
  for (int y = 0; y < 16; y++) {
    std::string row;
    for (int x = 0; x < 16; x++) row += char((x * 9 + y * y) & 255);
    rows.push_back(row);
  }
  return SimplePng(PngHeader(16, 16, 8, 0), Scanlines(rows));
}

class ObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    // The picture first: a PNG 128 bytes after the start of an entry would be found from there.
    dat_InitFileSystem(dir_.Write("tarnu.dat", MakeArchive({{"hills.png", HeightPicture()},
                                                            {"roof.msh", Roof().Bytes()},
                                                            {"cut.msh", Roof().Bytes().substr(0, 30)}}))
                           .c_str(),
                       true);
  }
  TempDir dir_;
};

// The parameters in the order the constructor reads them.
const std::vector<std::string> kInputs = {"in", "tex", "x", "y", "z", "rr", "gg", "bb", "a", "b", "c", "skew", "frame", "r", "type"};

std::string EveryInputAsALabel() {
  std::string params = "obj=roof.msh";
  for (const std::string& name : kInputs) params += "," + name + "=" + name;
  return "o = object(" + params + ");\n";
}

// Labels that no definition names stop the build at the first one read: the mesh, then in, tex, x,
// y, z, rr, gg, bb, a, b, c, skew, frame, r, type.
TEST_F(ObjectTest, BuildsItsInputsInOrder) {
  for (size_t defined = 0; defined <= kInputs.size(); defined++) {
    std::string body = EveryInputAsALabel();
    for (size_t k = 0; k < defined; k++) body += kInputs[k] + " = fork();\n";
    RunResult result = RunInChild([&] {
      Harness h(body);
      for (size_t k = 0; k < defined; k++)
        if (k < 2)
          h.InjectStream(kInputs[k], 4, 4, {});
        else
          h.InjectValue(kInputs[k], 0);
      h.Get("o");
      if (defined == kInputs.size()) throw FatalError("built\n", 7);
    });
    if (defined < kInputs.size()) {
      EXPECT_EQ(result.output, "-> Error: plg_Get(): label '" + kInputs[defined] + "' doesn't exists !\n");
    } else {
      EXPECT_EQ(result.output, "built\n");
    }
  }
  RunResult result = RunInChild([] { Harness("o = object(obj=none.msh,in=nowhere);\n").Get("o"); });
  EXPECT_EQ(result.output, "-> Error: object 'none.msh' not found !\n") << "the mesh is loaded before any input";
}

TEST_F(ObjectTest, AsksTypeThenPicturesThenValues) {
  std::string body = EveryInputAsALabel();
  for (const std::string& name : kInputs) body += name + " = fork();\n";
  Harness h(body);
  h.InjectStream("in", 16, 12, {});
  h.InjectStream("tex", 256, 256, {});
  for (size_t k = 2; k < kInputs.size(); k++) h.InjectValue(kInputs[k], kInputs[k] == "type" ? 5.f : 1.f);
  h.Request("o", 16, 12);
  EXPECT_EQ(h.log, (RequestLog{"type", "in 16x12", "tex 256x256", "c", "b", "a", "bb", "gg", "rr", "z", "y", "x", "r",
                               "skew", "frame"}));
}

// Draws the renderer's picture, with the values it was given (colours truncated), onto in's
// picture, and returns that picture.
TEST_F(ObjectTest, DrawsTheMeshOntoItsSurface) {
  Harness h("o = object(obj=ROOF.msh,in=d,tex=t,type=[k],skew=400,bb=40.9,rr=3.7,gg=-2.5,r=200,frame=0.5);\n"
            "d = fork();\nt = fork();\nk = fork();\n");
  Bytes background(16 * 16);
  for (size_t i = 0; i < background.size(); i++) background[i] = uint8_t(i % 5);
  FakeStream* surface = h.InjectStream("d", 16, 16, background);
  FakeStream* texture = h.InjectStream("t", 256, 256, {});
  for (int v = 0; v < 256; v++)
    for (int u = 0; u < 256; u++) texture->picture()->at(u, v) = uint8_t(u ^ v);
  FakeValue* type = h.InjectValue("k", 0);
  std::unique_ptr<Mesh> mesh = ReadMesh(Roof().Bytes());
  for (int32_t mode = 0; mode < kMeshModeCount; mode++) {
    type->value = float(mode);
    Bitmap* expected = bmp_Create(16, 16);
    std::copy(background.begin(), background.end(), expected->pixels);
    MeshView view;
    view.type = mode, view.skew = 400, view.bb = 40, view.rr = 3, view.gg = -2, view.r = 200, view.frame = 0.5f;
    mesh_Render(*mesh, view, nullptr, texture->picture(), *expected);
    std::copy(background.begin(), background.end(), surface->picture()->pixels);
    Bitmap* drawn = h.Request("o", 16, 16);
    EXPECT_EQ(drawn, surface->picture());
    EXPECT_EQ(Pixels(drawn), Pixels(expected)) << "mode " << mode;
    bmp_Destroy(expected);
  }
}

TEST_F(ObjectTest, ModeIsTruncated) {
  struct {
    float type;
    int32_t mode;
  } cases[] = {{10.7f, 10}, {-0.5f, 0}, {5.99f, 5}};
  std::unique_ptr<Mesh> mesh = ReadMesh(Roof().Bytes());
  for (const auto& c : cases) {
    Harness h("o = object(obj=roof.msh,type=" + std::to_string(c.type) + ",skew=400,r=100);\n");
    MeshView view;
    view.type = c.mode, view.skew = 400, view.r = 100;
    Bitmap* expected = bmp_Create(16, 16);
    mesh_Render(*mesh, view, nullptr, nullptr, *expected);
    EXPECT_EQ(Pixels(h.Request("o", 16, 16)), Pixels(expected)) << "type " << c.type;
    bmp_Destroy(expected);
  }
}

TEST_F(ObjectTest, UnknownShadingStopsTheShow) {
  for (const char* type : {"11", "-1", "1e10"}) {
    RunResult result = RunInChild([&] {
      Harness h(std::string("o = object(obj=roof.msh,type=") + type + ");\n");
      h.Request("o", 8, 8);
    });
    EXPECT_EQ(result.status, 1) << type;
    EXPECT_EQ(result.output, "\n\n-> Error: unknown shading !\n") << type;
  }
}

TEST_F(ObjectTest, MeshThatDoesNotLoadStopsTheBuild) {
  for (const char* params : {"obj=nothing.msh", "obj=cut.msh", "obj=hills.png", "", "bump=hills.png"}) {
    RunResult result = RunInChild([&] { Harness(std::string("o = object(") + params + ");\n").Get("o"); });
    std::string text = params;
    std::string name = text.starts_with("obj=") ? text.substr(4) : "";
    EXPECT_EQ(result.status, 1) << params;
    EXPECT_EQ(result.output, "-> Error: object '" + name + "' not found !\n") << params;
  }
}

// The bump picture is scaled to 256 x 256 and its slopes bend the lookups; a bump that names no
// picture leaves the object without one. The mesh comes from obj= whichever is written first.
TEST_F(ObjectTest, BumpPicture) {
  std::unique_ptr<Mesh> mesh = ReadMesh(Roof().Bytes());
  Bitmap* hills = bmp_Load("hills.png");
  ASSERT_TRUE(hills);
  Bitmap* scaled = bmp_Create(256, 256);
  bmp_Scale(*hills, *scaled);
  BumpTable table;
  bump_Build(*scaled, table);
  Bitmap* black = bmp_Create(256, 256);  // what a blank tex answers
  for (int32_t mode : {2, 8}) {
    auto render = [&](const BumpTable* bump) {
      MeshView view;
      view.type = mode, view.skew = 400, view.bb = 20;
      Bitmap* target = bmp_Create(16, 16);
      mesh_Render(*mesh, view, bump, black, *target);
      Bytes pixels = Pixels(target);
      bmp_Destroy(target);
      return pixels;
    };
    auto object = [&](const std::string& params) {
      Harness h("o = object(" + params + ",type=" + std::to_string(mode) + ",skew=400,bb=20);\n");
      return Pixels(h.Request("o", 16, 16));
    };
    Bytes bumped = render(&table), plain = render(nullptr);
    ASSERT_NE(bumped, plain) << "mode " << mode;
    EXPECT_EQ(object("bump=hills.png,obj=roof.msh"), bumped) << "mode " << mode;
    EXPECT_EQ(object("obj=roof.msh,bump=HILLS.png"), bumped) << "mode " << mode;
    EXPECT_EQ(object("obj=roof.msh,bump=missing.png"), plain) << "mode " << mode;
    EXPECT_EQ(object("obj=roof.msh,bump=roof.msh"), plain) << "mode " << mode;
    EXPECT_EQ(object("obj=roof.msh"), plain) << "mode " << mode;
  }
  for (Bitmap* b : {scaled, hills, black}) bmp_Destroy(b);
}

// A texture input that answers at another size is scaled to 256 x 256 before it is read.
TEST_F(ObjectTest, TextureOfAnotherSize) {
  Harness h("o = object(obj=roof.msh,tex=t,type=6,skew=400);\nt = fork();\n");
  FakeStream* texture = h.InjectStream("t", 8, 8, {});
  Bitmap* small = bmp_Create(8, 8);
  for (int i = 0; i < 64; i++) small->pixels[i] = uint8_t(i * 4);
  texture->hook = [&](int32_t, int32_t) { return small; };
  Bitmap* scaled = bmp_Create(256, 256);
  bmp_Scale(*small, *scaled);
  std::unique_ptr<Mesh> mesh = ReadMesh(Roof().Bytes());
  MeshView view;
  view.type = 6, view.skew = 400;
  Bitmap* expected = bmp_Create(16, 16);
  mesh_Render(*mesh, view, nullptr, scaled, *expected);
  EXPECT_EQ(Pixels(h.Request("o", 16, 16)), Pixels(expected));
  EXPECT_NE(Pixels(expected), Bytes(256, 0));
  for (Bitmap* b : {small, scaled, expected}) bmp_Destroy(b);
}

}  // namespace
