// `tarnu mesh`: OBJ files round-trip through the mesh format into the engine's loader (a cube, a
// two-frame morph), the normals the command warns by are the loader's bit for bit, key frames with
// different faces and malformed OBJ lines are refused with file and line, the procedural meshes
// face outwards, and the command line with the lines it refuses with.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/mesh_model.h"
#include "app/mesh_obj.h"
#include "app/mesh_shapes.h"
#include "render3d/mesh.h"
#include "tests/mesh_fixture.h"
#include "tests/support.h"

namespace {

// A cube of half size 10 around (0, 0, 5): quads wound counter-clockwise seen from outside, every
// side with the picture's four corners, and normals pointing out.
const char* kCube = R"(# a cube
mtllib cube.mtl
o Cube
v -10 -10 -5
v 10 -10 -5
v 10 10 -5
v -10 10 -5
v -10 -10 15
v 10 -10 15
v 10 10 15
v -10 10 15
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 -1
vn 0 0 1
vn 0 -1 0
vn 0 1 0
vn -1 0 0
vn 1 0 0
usemtl skin
s off
f 1/1/1 4/2/1 3/3/1 2/4/1
f 5/1/2 6/2/2 7/3/2 8/4/2
f 1/1/3 2/2/3 6/3/3 5/4/3
f 4/1/4 8/2/4 7/3/4 3/4/4
f 1/1/5 5/2/5 8/3/5 4/4/5
f 2/1/6 3/2/6 7/3/6 6/4/6
)";

// Parses the text with obj_Read under the given name, which is the name error messages are
// prefixed with. A failure is recorded as a non-fatal expectation carrying the reader's error, and
// whatever the file holds is still returned.
ObjFile ReadObj(const std::string& text, const std::string& name = "cube.obj") {
  ObjFile file;
  std::string error;
  EXPECT_TRUE(obj_Read(text, name, file, error)) << error;
  return file;
}

// Builds one model from the files, each taken as a key frame in the order given. A failure is
// recorded with the converter's error, but the model is still returned.
MeshModel ToModel(const std::vector<ObjFile>& files) {
  MeshModel model;
  std::string error;
  EXPECT_TRUE(obj_ToModel(files, model, error)) << error;
  return model;
}

// The model through the file format and the engine's loader.
std::unique_ptr<Mesh> Load(const MeshModel& model) {
  // msh_Check must report nothing before the model is encoded. The encoded bytes then go through
  // ReadMesh, so the result is what the engine itself would load.
  EXPECT_EQ(msh_Check(model), "");
  return ReadMesh(msh_Encode(model));
}

// Recomputes each key frame's vertex normals from that frame's positions and the shared faces. It
// compares them with the loader's normals with no tolerance. The loader stores normals frame after
// frame, so frame f, vertex v sits at f * vertexCount + v; the first mismatch ends the check.
void ExpectNormalsAsTheLoader(const MeshModel& model, const Mesh& mesh) {
  for (size_t f = 0; f < model.frames.size(); f++) {
    std::vector<MeshVector> tool(model.frames[f].size());
    mesh_VertexNormals(model.frames[f], model.faces, tool);
    for (size_t v = 0; v < tool.size(); v++) {
      const MeshVector& loaded = mesh.normals[f * tool.size() + v];
      ASSERT_TRUE(tool[v].x == loaded.x && tool[v].y == loaded.y && tool[v].z == loaded.z)
          << "frame " << f << " vertex " << v;
    }
  }
}

// Each of the six quads is split into two triangles, so the file yields 12.
TEST(MeshTool, CubeRoundTrip) {
  ObjFile obj = ReadObj(kCube);
  EXPECT_EQ(obj.triangles.size(), 12u);
  MeshModel model = ToModel({obj});
  std::unique_ptr<Mesh> mesh = Load(model);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->frameCount, 1);
  // A corner is one vertex where its sides give it the same texture coordinate: 20 of them.
  EXPECT_EQ(mesh->vertexCount, 20);
  EXPECT_EQ(mesh->faceCount, 12);
  // Every triangle corner is the OBJ's corner: its position, and its texture coordinate (u, 1 - v)
  // in texels.
  for (size_t k = 0; k < 12; k++)
    for (size_t c = 0; c < 3; c++) {
      const ObjCorner& corner = obj.triangles[k].corners[c];
      // The loader's face k, corner c names the vertex that must carry this OBJ corner's position
      // and texture coordinate. The face order is assumed to be kept.
      int32_t v = mesh->faces[k][c];
      EXPECT_EQ(mesh->positions[size_t(v)], (MeshVector{obj.positions[size_t(corner.v)].x, obj.positions[size_t(corner.v)].y,
                                                        obj.positions[size_t(corner.v)].z}));
      const std::array<float, 2>& t = obj.texCoords[size_t(corner.vt)];
      // Texture coordinates are scaled to 0..255 with v flipped. For example, vt 1 0 becomes (255,
      // 255) and vt 0 1 becomes (0, 0).
      EXPECT_FLOAT_EQ(mesh->texCoords[size_t(v)].u, t[0] * 255);
      EXPECT_FLOAT_EQ(mesh->texCoords[size_t(v)].v, (1 - t[1]) * 255);
    }
  ExpectNormalsAsTheLoader(model, *mesh);
  // The faces wind so that their normals point out of the cube, as the file's normals do.
  for (size_t v = 0; v < 20; v++) {
    const MeshVector &p = mesh->positions[v], &n = mesh->normals[v];
    // A positive dot product between the normal and the vertex's offset from the cube's centre (0,
    // 0, 5) means the normal points out. The loader's normals are also checked to have length 128.
    EXPECT_GT(p.x * n.x + p.y * n.y + (p.z - 5) * n.z, 0) << "vertex " << v;
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 128, 1e-3);
  }
  size_t compared = 0;
  // The file's own normals are compared with the winding at all 20 vertices, and none of them
  // disagrees.
  EXPECT_EQ(obj_AgainstWinding(obj, model, compared), 0u);
  EXPECT_EQ(compared, 20u);
}

// The same faces in two files: key frames 0 and 1 of one mesh, with deltas both ways.
TEST(MeshTool, TwoFrameMorph) {
  // Moves y = 10 to y = 2 on the four top vertices. The search for " 10 " starts at index 3 so it
  // skips the x of "v 10 10 ..." at index 1 and replaces the y.
  std::string squashed = kCube;
  for (const char* from : {"v -10 10 -5", "v 10 10 -5", "v 10 10 15", "v -10 10 15"}) {
    std::string to = from;
    to.replace(to.find(" 10 ", 3), 4, " 2 ");
    squashed.replace(squashed.find(from), std::string(from).size(), to);
  }
  ObjFile a = ReadObj(kCube, "a.obj"), b = ReadObj(squashed, "b.obj");
  MeshModel model = ToModel({a, b});
  std::unique_ptr<Mesh> mesh = Load(model);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->frameCount, 2);
  const size_t n = 20;
  ASSERT_EQ(mesh->vertexCount, int32_t(n));
  ExpectNormalsAsTheLoader(model, *mesh);
  for (size_t v = 0; v < n; v++) {
    const MeshVector &p0 = mesh->positions[v], &p1 = mesh->positions[n + v];
    EXPECT_EQ(p0.x, p1.x);
    // A vertex at y = 10 in frame 0 is at y = 2 in frame 1; the others stay at -10.
    EXPECT_EQ(p1.y, p0.y > 0 ? 2 : -10) << "vertex " << v;
    // Frame 0's delta leads to frame 1 and frame 1's delta leads back to frame 0. For a top vertex
    // these are -8 and +8.
    EXPECT_EQ(mesh->positionDeltas[v].y, p1.y - p0.y);
    EXPECT_EQ(mesh->positionDeltas[n + v].y, p0.y - p1.y);
  }
  // Halfway between the frames a top vertex is at 10 + 0.5 * (-8) = 6.
  mesh_SetFrame(*mesh, 0.5f);
  for (size_t v = 0; v < n; v++)
    EXPECT_EQ(mesh->current[v].y, mesh->positions[v].y > 0 ? 6 : -10) << "halfway, vertex " << v;
}

TEST(MeshTool, KeyFramesMustHaveTheSameFaces) {
  ObjFile a = ReadObj(kCube, "a.obj");
  std::string other = kCube;
  other.replace(other.find("f 4/1/4 8/2/4"), 13, "f 4/1/4 8/3/4");
  ObjFile b = ReadObj(other, "b.obj");
  // One extra face makes 13 triangles.
  ObjFile c = ReadObj(std::string(kCube) + "f 1 2 3\n", "c.obj");
  MeshModel model;
  std::string error;
  EXPECT_FALSE(obj_ToModel({a, b}, model, error));
  EXPECT_EQ(error, "b.obj:27: triangle 7 has corner 8/3 where a.obj:27 has 8/2: key frames must have the same faces");
  // The second a.obj matches the first, so the mismatch is reported for c.obj. Swapping the order
  // below reports the later file against the first one instead.
  EXPECT_FALSE(obj_ToModel({a, a, c}, model, error));
  EXPECT_EQ(error, "c.obj: 13 triangles where a.obj has 12: key frames must have the same faces");
  EXPECT_FALSE(obj_ToModel({c, a}, model, error));
  EXPECT_EQ(error, "a.obj: 12 triangles where c.obj has 13: key frames must have the same faces");
}

TEST(MeshTool, ObjStatementsItReads) {
  // The input covers CRLF endings, a w component, trailing vertex colours, a plus sign and an
  // exponent, and a trailing comment. It also has a lone u, ignored g, s, l and p statements,
  // blank and comment lines, a backslash continuation, negative indices and v//vn corners.
  ObjFile file = ReadObj(
      "v 0 0 0\r\nv 1 0 0 1\nv 1 1 0 0.5 0.5 0.5\nv 0 1 0\nv +2 1e1 -0.5   # trailing words\n"
      "vt 0.25\nvt 0.5 0.75 0\nvn 0 0 1\n"
      "g group\ns 1\nl 1 2\np 3\n\n# a comment\n"
      "f 1 2 \\\n 3 4 5\n"  // a pentagon over two lines: three triangles
      "f -1//1 -2//1 -3//-1\nf 1/1 2/2 3/1\n",
      "shapes.obj");
  ASSERT_EQ(file.positions.size(), 5u);
  // "+2 1e1 -0.5" reads as (2, 10, -0.5).
  EXPECT_EQ(file.positions[4], (MeshVector{2, 10, -0.5f}));
  // A texture coordinate given only u gets v = 0.
  EXPECT_EQ(file.texCoords[0], (std::array<float, 2>{0.25f, 0}));
  // The pentagon gives three triangles, and the two single faces add two more.
  ASSERT_EQ(file.triangles.size(), 5u);
  auto corners = [&](size_t k) {
    std::vector<int32_t> v;
    for (const ObjCorner& c : file.triangles[k].corners) v.push_back(c.v);
    return v;
  };
  EXPECT_EQ(corners(0), (std::vector<int32_t>{0, 1, 2}));
  // Faces fan out from their first corner, so the pentagon's last triangle is corners 1, 4 and 5
  // (0, 3, 4 zero-based).
  EXPECT_EQ(corners(2), (std::vector<int32_t>{0, 3, 4}));
  EXPECT_EQ(file.triangles[2].line, 15) << "where the statement begins";
  // With five vertices, -1, -2 and -3 resolve to indices 4, 3 and 2.
  EXPECT_EQ(corners(3), (std::vector<int32_t>{4, 3, 2}));
  // The corner fields are vertex, texture coordinate and normal counted from 0, with -1 for an
  // absent part. Here normal -1 resolves to the only normal, 0.
  EXPECT_EQ(file.triangles[3].corners[2], (ObjCorner{2, -1, 0}));
  EXPECT_EQ(file.triangles[4].corners[1], (ObjCorner{1, 1, -1}));
  EXPECT_EQ(file.triangles[4].line, 18);
}

TEST(MeshTool, ObjLinesItRefuses) {
  // The head defines three vertices, one texture coordinate and no normals, which gives the "so
  // far" counts in the messages below.
  const std::string head = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n";  // lines 1-4
  struct {
    std::string line, message;
  } cases[] = {
      {"v 1 2", "a vertex needs x, y and z"},
      {"v 1 2 x", "'x' is not a number"},
      {"v 1 2 3,5", "'3,5' is not a number"},
      {"v nan 0 0", "'nan' is not a finite number"},
      {"v 1 inf 0", "'inf' is not a finite number"},
      {"v 1 1e50 0", "'1e50' is out of range"},
      {"vt", "a texture coordinate needs u and at most v and w"},
      {"vn 0 1", "a normal needs x, y and z"},
      {"f 1 2", "a face needs at least three corners"},
      {"f 1 2 0", "vertex index 0: indices count from 1"},
      {"f 1 2 4", "vertex 4 is not defined before this line (3 so far)"},
      {"f 1 2 -4", "vertex -4 is not defined before this line (3 so far)"},
      {"f 1 2 3/2", "texture coordinate 2 is not defined before this line (1 so far)"},
      {"f 1 2 3//1", "normal 1 is not defined before this line (0 so far)"},
      {"f 1 2 3/1/1/1", "corner '3/1/1/1' has more than three parts"},
      {"f 1 2 /1", "corner '/1' has no vertex"},
      {"f 1 2 3/1/", "corner '3/1/' ends with '/'"},
      {"f 1 2 x", "vertex index 'x' is not a whole number"},
      {"f 1 2 99999999999999999999", "vertex index '99999999999999999999' is not a whole number"},
      {"curv 0 1 1 2", "free-form geometry ('curv') is not supported"},
      {"surf 0 1 0 1 1 2 3", "free-form geometry ('surf') is not supported"},
      {"vertex 1 2 3", "unknown statement 'vertex'"},
  };
  for (const auto& c : cases) {
    ObjFile file;
    std::string error;
    EXPECT_FALSE(obj_Read(head + c.line + "\nf 1 2 3\n", "bad.obj", file, error)) << c.line;
    EXPECT_EQ(error, "bad.obj:5: " + c.message) << c.line;
  }
}

// Each shape as documented: it loads, every frame encloses a positive volume (the faces' normals
// point out), and the texture coordinates stay within the picture.
TEST(MeshTool, ProceduralMeshes) {
  struct {
    const char* name;
    int32_t frames, vertices, faces;
  } expected[] = {{"cube", 1, 24, 12}, {"sphere", 1, 561, 960}, {"torus", 1, 561, 1024}, {"knot", 1, 1134, 2000},
                  {"morph", 2, 486, 768}};
  // The table must list every name shape_Names reports.
  ASSERT_EQ(shape_Names().size(), std::size(expected));
  for (const auto& e : expected) {
    MeshModel model;
    ASSERT_TRUE(shape_Make(e.name, model)) << e.name;
    std::unique_ptr<Mesh> mesh = Load(model);
    ASSERT_TRUE(mesh) << e.name;
    EXPECT_EQ(mesh->frameCount, e.frames) << e.name;
    EXPECT_EQ(mesh->vertexCount, e.vertices) << e.name;
    EXPECT_EQ(mesh->faceCount, e.faces) << e.name;
    for (size_t f = 0; f < model.frames.size(); f++) {
      const std::vector<MeshVector>& p = model.frames[f];
      double volume = 0;
      for (const auto& face : model.faces) {
        const MeshVector &a = p[size_t(face[0])], &b = p[size_t(face[1])], &c = p[size_t(face[2])];
        // Summing det(a, b, c) / 6 over the triangles gives the enclosed volume. It is positive
        // only when the faces wind counter-clockwise seen from outside, and it is computed in
        // double.
        volume += (a.x * (double(b.y) * c.z - double(b.z) * c.y) - a.y * (double(b.x) * c.z - double(b.z) * c.x) +
                   a.z * (double(b.x) * c.y - double(b.y) * c.x)) / 6;
      }
      EXPECT_GT(volume, 0) << e.name << " frame " << f;
    }
    for (const auto& t : model.texCoords) {
      EXPECT_TRUE(t[0] >= 0 && t[0] <= 1 && t[1] >= 0 && t[1] <= 1) << e.name;
    }
  }
  MeshModel sphere;
  shape_Make("sphere", sphere);
  double volume = 0;
  for (const auto& face : sphere.faces) {
    const std::vector<MeshVector>& p = sphere.frames[0];
    const MeshVector &a = p[size_t(face[0])], &b = p[size_t(face[1])], &c = p[size_t(face[2])];
    volume += (a.x * (double(b.y) * c.z - double(b.z) * c.y) - a.y * (double(b.x) * c.z - double(b.z) * c.x) +
               a.z * (double(b.x) * c.y - double(b.y) * c.x)) / 6;
  }
  // For radius 110 the sphere's volume is about 5.58 million, and the triangulated sphere must
  // come within 3% of it.
  EXPECT_NEAR(volume, 4 / 3.0 * M_PI * 110 * 110 * 110, 0.03 * volume) << "a sphere of radius 110";
  MeshModel none;
  EXPECT_FALSE(shape_Make("teapot", none));
}

// ---- The command line -------------------------------------------------------------------------

std::string Slurp(const std::filesystem::path& path) {
  // Binary mode keeps the bytes unchanged for the exact comparison below.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(MeshToolCommand, HelpConvertAndMake) {
  TempDir dir;
  RunResult help = RunTarnu("mesh --help", dir.path());
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"IN.obj OUT.msh", "--frames", "--make", "knot", "clockwise"})
    EXPECT_NE(help.output.find(word), std::string::npos) << word;

  dir.Write("a.obj", kCube);
  std::string squashed = kCube;
  // Moving one vertex gives b.obj the same faces as a.obj, just a different position.
  squashed.replace(squashed.find("v 10 10 15"), 10, "v 10 2 15");
  dir.Write("b.obj", squashed);
  // The input file comes first and --frames adds b.obj and then a.obj again, giving three key
  // frames.
  RunResult converted = RunTarnu("mesh a.obj out.msh --frames b.obj,a.obj", dir.path());
  EXPECT_EQ(converted.status, 0) << converted.output;
  EXPECT_EQ(converted.output, "out.msh: 3 key frames, 20 vertices, 12 faces\n");
  std::unique_ptr<Mesh> mesh = ReadMesh(Slurp(dir.path() / "out.msh"));
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->frameCount, 3);

  RunResult made = RunTarnu("mesh --make knot knot.msh", dir.path());
  EXPECT_EQ(made.status, 0) << made.output;
  // A single frame is reported as "1 key frame", without the plural.
  EXPECT_EQ(made.output, "knot.msh: 1 key frame, 1134 vertices, 2000 faces\n");
  MeshModel knot;
  shape_Make("knot", knot);
  // The written file is byte for byte the encoding of the same procedural model.
  EXPECT_EQ(Slurp(dir.path() / "knot.msh"), msh_Encode(knot));
}

TEST(MeshToolCommand, Refusals) {
  TempDir dir;
  dir.Write("a.obj", kCube);
  dir.Write("bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\n");
  dir.Write("c.obj", std::string(kCube) + "f 1 2 3\n");
  // Every refused command names keep.msh or another path as its output. The check at the end shows
  // "old" was never overwritten.
  dir.Write("keep.msh", "old");
  const std::vector<CommandRefusal> refusals = {
      {"mesh missing.obj keep.msh", "tarnu: can't open 'missing.obj'\n"},
      {"mesh bad.obj keep.msh", "tarnu: bad.obj:3: vertex 3 is not defined before this line (2 so far)\n"},
      {"mesh a.obj keep.msh --frames c.obj", "tarnu: c.obj: 13 triangles where a.obj has 12: key frames must have the same faces\n"},
      {"mesh --make teapot keep.msh", "tarnu: no procedural mesh 'teapot' (there are cube, sphere, torus, knot, morph)\n"},
      {"mesh a.obj", "tarnu: give the OBJ file and the mesh file to write: tarnu mesh IN.obj OUT.msh\n"},
      {"mesh a.obj keep.msh b.msh", "tarnu: give the OBJ file and the mesh file to write: tarnu mesh IN.obj OUT.msh\n"},
      {"mesh --make cube a.obj keep.msh", "tarnu: --make writes one file: tarnu mesh --make NAME OUT.msh\n"},
      {"mesh --make cube --frames a.obj keep.msh", "tarnu: --frames takes OBJ files, not a procedural mesh\n"},
      {"mesh a.obj nowhere/out.msh", "tarnu: can't write 'nowhere/out.msh'\n"},
  };
  EXPECT_EQ(UnmetRefusals(dir.path(), refusals), "");
  EXPECT_EQ(Slurp(dir.path() / "keep.msh"), "old");
}

TEST(MeshToolCommand, WarnsWhenTheNormalsPointAgainstTheWinding) {
  TempDir dir;
  std::string inward = kCube;
  // Negates each vn component word: "0" stays, a leading '-' is dropped, and any other word gets
  // one. For example, "vn 0 0 -1" becomes "vn 0 0 1". Searching on from at + 1 moves past the line
  // just rewritten.
  for (size_t at = inward.find("vn "); at != std::string::npos; at = inward.find("vn ", at + 1)) {
    size_t end = inward.find('\n', at);
    std::string line = inward.substr(at, end - at), flipped = "vn";
    for (size_t i = 3; i < line.size();) {
      size_t stop = std::min(line.find(' ', i), line.size());
      std::string word = line.substr(i, stop - i);
      flipped += " " + (word == "0" ? word : word[0] == '-' ? word.substr(1) : "-" + word);
      i = stop + 1;
    }
    inward.replace(at, end - at, flipped);
  }
  dir.Write("inward.obj", inward);
  RunResult result = RunTarnu("mesh inward.obj out.msh", dir.path());
  // The flipped normals only produce a warning; the conversion still succeeds.
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("warning: at 20 of 20 vertices the normals of inward.obj point against"), std::string::npos)
      << result.output;
}

}  // namespace
