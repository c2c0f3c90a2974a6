/*
 * Turns a parsed description into a SceneModel, ready to bake and write. model_Build goes through
 * the objects in order and builds each one's world placement by composing its own turn and
 * position with its parent's placement. AddPatch turns each parallelogram into four object-space
 * vertices, two triangles that share one lightmap patch, and a texture index into a list filled on
 * first use. Faces refer to their patch by index into model.patches, and patches refer back to
 * their object by index, so the order of the push_backs links them. A parent must come before its
 * children, because a child's placement reads the parent's finished one.
 */
#include "app/scene_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "render3d/scene_file.h"

namespace {

// The narrowest picture width produced, even when a patch needs fewer texels.
constexpr int kMinWidth = 16;

Vec3d Add(const Vec3d& a, const Vec3d& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
double Length(const Vec3d& v) { return std::sqrt(model_Dot(v, v)); }

// The turn by angle about the unit axis, for column vectors (Rodrigues' formula): the same turn
// the engine makes of a rotation key (angle, axis).
std::array<Vec3d, 3> Turn(const Vec3d& a, double angle) {
  // The angle is in radians. With axis (0,0,1) and angle pi/2, c = 0 and s = 1, so the rows map
  // (1,0,0) to (0,1,0).
  double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  return {{{c + k * a[0] * a[0], k * a[0] * a[1] - s * a[2], k * a[0] * a[2] + s * a[1]},
           {k * a[1] * a[0] + s * a[2], c + k * a[1] * a[1], k * a[1] * a[2] - s * a[0]},
           {k * a[2] * a[0] - s * a[1], k * a[2] * a[1] + s * a[0], c + k * a[2] * a[2]}}};
}

// First local, then outer.
Placement Compose(const Placement& outer, const Placement& local) {
  // The rotation is outer times local, and local's translation is carried through outer, so
  // p.Point(x) equals outer.Point(local.Point(x)).
  Placement p;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      p.rotation[r][c] = outer.rotation[r][0] * local.rotation[0][c] + outer.rotation[r][1] * local.rotation[1][c] +
                         outer.rotation[r][2] * local.rotation[2][c];
  p.translation = outer.Point(local.translation);
  return p;
}

uint16_t TextureIndex(std::vector<std::string>& textures, const std::string& name) {
  auto found = std::find(textures.begin(), textures.end(), name);
  // A name not yet in the list is appended, so indices follow the order in which textures are
  // first met.
  if (found == textures.end()) found = textures.insert(textures.end(), name);
  return uint16_t(found - textures.begin());
}

// Texels across an edge: one per texel size, at least 1, at most model_MaxTexels.
int TexelsAlong(const Vec3d& edge, double texel) {
  // Example: an edge of length 2.1 with texel 0.25 gives 8.4, which rounds up to 9 texels.
  double wanted = std::ceil(Length(edge) / texel);
  return int(std::clamp(wanted, 1.0, double(model_MaxTexels)));
}

void AddPatch(SceneModel& model, size_t objectIndex, const DescPatch& patch, double texel) {
  ModelObject& object = model.objects[objectIndex];
  ModelPatch p;
  p.object = objectIndex;
  p.corner = patch.corner, p.u = patch.u, p.v = patch.v;
  p.lit = patch.texture != scn_LightTexture;
  p.columns = TexelsAlong(patch.u, texel);
  p.rows = TexelsAlong(patch.v, texel);
  // Two margin texels are added, then the width is rounded up to a power of two and raised to at
  // least 16: 9 columns give 11 and then 16, 30 columns give 32, and the most, 510, gives 512.
  p.width = std::max(kMinWidth, int(std::bit_ceil(unsigned(p.columns + 2))));
  p.height = p.rows + 2;

  // The index of the first of the four new vertices, which are stored as corner, corner+u, far
  // corner, corner+v.
  auto first = uint16_t(object.vertices.size());
  Vec3d far = Add(patch.corner, Add(patch.u, patch.v));
  object.vertices.insert(object.vertices.end(), {patch.corner, Add(patch.corner, patch.u), far, Add(patch.corner, patch.v)});
  // A margin of one texel puts the corner at texel (1,1) and the far corner at (1+columns,
  // 1+rows).
  double left = 1, right = 1 + p.columns, top = 1, bottom = 1 + p.rows;
  const std::array<std::array<double, 2>, 4> texels = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};

  // The parser has refused zero-area shapes, so length is above zero and the division is defined.
  Vec3d normal = model_Cross(patch.u, patch.v);
  double length = Length(normal);
  for (double& c : normal) c /= length;
  uint16_t texture = TextureIndex(model.textures, patch.texture);
  // The triangles (0,1,2) and (0,2,3) split along the diagonal from corner to far corner and keep
  // the u-then-v winding, so both share the normal and the plane.
  for (const std::array<int, 3>& corners : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
    ModelFace face;
    face.texture = texture;
    face.normal = normal;
    face.d = -model_Dot(normal, patch.corner);
    // This is the index the patch will have after the push_back below the loop.
    face.patch = model.patches.size();
    for (size_t k = 0; k < 3; k++) {
      face.corners[k] = uint16_t(first + corners[k]);
      face.texels[k] = texels[size_t(corners[k])];
    }
    object.faces.push_back(face);
  }
  model.patches.push_back(std::move(p));
}

}  // namespace

Vec3d Placement::Point(const Vec3d& p) const { return Add(Direction(p), translation); }

Vec3d Placement::Direction(const Vec3d& d) const {
  return {model_Dot(rotation[0], d), model_Dot(rotation[1], d), model_Dot(rotation[2], d)};
}

Vec3d model_Cross(const Vec3d& a, const Vec3d& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double model_Dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

SceneModel model_Build(const SceneDescription& description) {
  SceneModel model;
  model.file = description.file;
  model.slot = description.slot;
  model.eye = description.eye;
  model.target = description.target;
  for (size_t i = 0; i < description.objects.size(); i++) {
    const DescObject& d = description.objects[i];
    ModelObject object;
    object.name = d.name;
    // Ids count from 1; a top-level object keeps the parent value 0xFFFF from ModelObject.
    object.id = uint16_t(i + 1);
    object.position = d.position;
    object.turnRadians = d.turnDegrees * std::numbers::pi / 180;
    object.axis = d.axis;
    Placement local;
    local.rotation = Turn(d.axis, object.turnRadians);
    local.translation = d.position;
    if (d.parent >= 0) {
      // The parent's index is lower than i, so the parent has already been pushed and has its
      // world placement.
      const ModelObject& parent = model.objects[size_t(d.parent)];
      object.parent = parent.id;
      object.world = Compose(parent.world, local);
    } else {
      object.world = local;
    }
    model.objects.push_back(object);
    for (const DescPatch& patch : d.patches) AddPatch(model, i, patch, description.texel);
  }
  return model;
}
