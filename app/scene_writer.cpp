/*
 * Turns a SceneModel into bytes. Bytes collects 16-bit counts (low byte first), 32-bit floats and
 * fixed-width, zero-padded names in a string. sfw_SceneFile writes a header, the texture names,
 * one camera with its target keys and then its eye keys, and then each object with its keys,
 * vertices, faces and one-leaf partition tree. sfw_CornerFile writes the corners of lit faces, and
 * sfw_Png encodes one baked patch. No clock is read, so the output depends on the model alone.
 */
#include "app/scene_writer.h"

#include <cstring>
#include <vector>

#include "platform/png_encode.h"
#include "render3d/scene_file.h"

namespace {

class Bytes {
 public:
  // The low byte comes first: 258 is written as 02 01.
  void U16(uint32_t value) { out_ += {char(value & 0xff), char(value >> 8 & 0xff)}; }
  void F32(double value) {
    auto single = float(value);
    char bytes[4];
    std::memcpy(bytes, &single, 4);
    out_.append(bytes, 4);
  }
  void Point(const Vec3d& p) { F32(p[0]), F32(p[1]), F32(p[2]); }
  // Zeros are appended and the result is cut to exactly scn_NameBytes, so a name of full length
  // gets no terminating zero; the parser caps names at that length.
  void Name(const std::string& name) { out_ += (name + std::string(scn_NameBytes, '\0')).substr(0, scn_NameBytes); }
  std::string& text() { return out_; }

 private:
  std::string out_;
};

void PositionKeys(Bytes& out, const std::vector<DescKey>& keys) {
  for (const DescKey& key : keys) out.F32(key.frame), out.Point(key.point);
}

// A leaf holding every face: for each, its corners as tree vertices (counted from 1), 0, its
// plane and its index; then 0 for the end of the polygons and two zero flags.
void PartitionTree(Bytes& out, const ModelObject& object) {
  for (size_t i = 0; i < object.faces.size(); i++) {
    const ModelFace& face = object.faces[i];
    // Tree corners count from 1, so that the 0 after each face can end its corner list.
    for (uint16_t corner : face.corners) out.U16(corner + 1u);
    out.U16(0);
    out.Point(face.normal), out.F32(face.d);
    out.U16(uint32_t(i));
  }
  out.U16(0), out.U16(0), out.U16(0);
}

void Object(Bytes& out, const ModelObject& object) {
  out.Name(object.name);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) out.F32(r == c ? 1 : 0);  // replaced by the reader
  out.U16(object.id), out.U16(object.parent);
  // A position key is written as count 1, frame 0 and the position; the rotation key on the next
  // line as count 1, frame 0, the angle in radians and the axis.
  out.U16(1), out.F32(0), out.Point(object.position);
  out.U16(1), out.F32(0), out.F32(object.turnRadians), out.Point(object.axis);
  out.U16(uint32_t(object.vertices.size()));
  // Each vertex is followed by two zero floats.
  for (const Vec3d& v : object.vertices) out.Point(v), out.F32(0), out.F32(0);
  out.U16(uint32_t(object.faces.size()));
  for (const ModelFace& face : object.faces) {
    out.U16(face.texture);
    for (uint16_t corner : face.corners) out.U16(corner);
    out.Point(face.normal), out.F32(face.d);
  }
  out.U16(uint32_t(object.vertices.size()));  // tree vertices: the object's own
  for (const Vec3d& v : object.vertices) out.Point(v), out.F32(0), out.F32(0);
  PartitionTree(out, object);
}

}  // namespace

std::string sfw_SceneFile(const SceneModel& model) {
  Bytes out;
  out.text() = "BSP\n";
  out.U16(0), out.U16(0);
  out.U16(uint32_t(model.textures.size()));
  for (const std::string& texture : model.textures) out.Name(texture);
  out.U16(1);
  out.Name("camera");
  // Both counts come first, then the keys in the same order, target before eye.
  out.U16(uint32_t(model.target.size())), out.U16(uint32_t(model.eye.size()));
  PositionKeys(out, model.target);
  PositionKeys(out, model.eye);
  out.U16(uint32_t(model.objects.size()));
  for (const ModelObject& object : model.objects) Object(out, object);
  return std::move(out.text());
}

std::string sfw_CornerFile(const SceneModel& model) {
  Bytes out;
  for (const ModelObject& object : model.objects)
    for (const ModelFace& face : object.faces) {
      // Faces whose patch is not lit (textured LIGHT) have no picture, so they are left out; the
      // order is objects, then faces.
      if (!model.patches[face.patch].lit) continue;
      for (size_t k = 0; k < 3; k++) {
        out.Point(object.vertices[face.corners[k]]);
        out.F32(face.texels[k][0]), out.F32(face.texels[k][1]);
      }
    }
  return std::move(out.text());
}

bool sfw_Png(const ModelPatch& patch, std::string& bytes) {
  // patch.levels must already hold width x height bytes from baking, one grey byte per pixel.
  return pngw_Encode({.width = patch.width, .height = patch.height, .layout = pngw_Layout::Grey,
                      .pixels = patch.levels.data()},
                     bytes);
}
