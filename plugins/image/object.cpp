#include "plugins/image/object.h"

#include <string>

#include "core/numbers.h"
#include "core/params.h"
#include "platform/bitmap.h"
#include "platform/fatal.h"
#include "platform/picture.h"
#include "render3d/mesh_render.h"

namespace {

constexpr int32_t kImageSide = BumpTable::kSide;  // the texture and the bump picture are 256 x 256

// The bump table of the picture called name, or none when it names nothing that loads as a
// picture. Another size is scaled to 256 x 256 first.
std::unique_ptr<BumpTable> LoadBump(const std::string& name) {
  Bitmap* picture = bmp_Load(name);
  if (!picture) return nullptr;
  Bitmap* scratch = nullptr;
  auto table = std::make_unique<BumpTable>();
  bump_Build(bmp_Conform(*picture, kImageSide, kImageSide, scratch), *table);
  bmp_Destroy(scratch);
  bmp_Destroy(picture);
  return table;
}

}  // namespace

// The mesh is loaded from the obj= text before bump= is read, and an absent obj= or bump= names
// nothing (rather than whatever string was read last).
Object::Object(Definition& built) : Stream(built) {
  std::string obj = lst_FindString(built, kObj).value_or("");
  mesh_ = mesh_Load(obj);
  std::optional<std::string> bump = lst_FindString(built, kBump);
  if (bump) bump_ = LoadBump(*bump);
  if (!mesh_) plg_BuildError("object '%s' not found", obj.c_str());
  in_ = lst_GetStream(built, kIn);
  tex_ = lst_GetStream(built, kTex);
  x_ = lst_GetValue(built, kX, 0);
  y_ = lst_GetValue(built, kY, 0);
  z_ = lst_GetValue(built, kZ, 0);
  rr_ = lst_GetValue(built, kRr, 255);
  gg_ = lst_GetValue(built, kGg, 255);
  bb_ = lst_GetValue(built, kBb, 255);
  a_ = lst_GetValue(built, kA, 0);
  b_ = lst_GetValue(built, kB, 0);
  c_ = lst_GetValue(built, kC, 0);
  skew_ = lst_GetValue(built, kSkew, 128);
  frame_ = lst_GetValue(built, kFrame, 0);
  r_ = lst_GetValue(built, kR, 50);
  type_ = lst_GetValue(built, kType, 1);
}

Object::~Object() { bmp_Destroy(scratch_); }

Bitmap* Object::AnswerStream(int32_t width, int32_t height) {
  MeshView view;
  view.type = num_Trunc(type_->RequestValue());
  if (view.type < 0 || view.type >= kMeshModeCount) plg_RequestError("unknown shading");
  Bitmap* target = plg_RequestPicture(*in_, width, height);
  const Bitmap& texture = bmp_Conform(*plg_RequestPicture(*tex_, kImageSide, kImageSide), kImageSide, kImageSide,
                                      scratch_);
  view.c = c_->RequestValue();
  view.b = b_->RequestValue();
  view.a = a_->RequestValue();
  view.bb = num_Trunc(bb_->RequestValue());
  view.gg = num_Trunc(gg_->RequestValue());
  view.rr = num_Trunc(rr_->RequestValue());
  view.z = z_->RequestValue();
  view.y = y_->RequestValue();
  view.x = x_->RequestValue();
  view.r = r_->RequestValue();
  view.skew = skew_->RequestValue();
  view.frame = frame_->RequestValue();
  return &mesh_Render(*mesh_, view, bump_.get(), &texture, *target);
}
