/*
 * Builds a blender from its parameters and draws on each request. The constructor loads the
 * animation once, turning a missing or broken entry into a build error, and keeps the plug-ins
 * that give the per-request values. AnswerStream asks its input for the surface, reads the values,
 * morphs, and draws onto that same bitmap before handing it back.
 */
#include "plugins/image/blender.h"

#include <string>

#include "core/numbers.h"
#include "core/params.h"
#include "platform/archive.h"
#include "platform/fatal.h"

namespace {

Animation Load(const std::string& name, float xs, float ys) {
  dat_File file = dat_Open(name);
  if (!file) plg_BuildError("animation %s not found", name.c_str());
  Animation animation;
  if (std::optional<std::string> broken = ani_Read(file.get(), xs, ys, animation))
    plg_BuildError("animation %s %s", name.c_str(), broken->c_str());
  return animation;
}

}  // namespace

Blender::Blender(Definition& built) : Stream(built) {
  // Parameters are read in the order kParams lists them.
  std::string name = lst_GetString(built, kAni);
  float ys = lst_GetFloat(built, kYs, 1);
  float xs = lst_GetFloat(built, kXs, 1);
  animation_ = Load(name, xs, ys);
  in_ = lst_GetStream(built, kIn);
  frame_ = lst_GetValue(built, kFrame, 0);
  line_ = lst_GetValue(built, kLine, 0);
  poly_ = lst_GetValue(built, kPoly, 0);
  x_ = lst_GetValue(built, kX, 0);
  y_ = lst_GetValue(built, kY, 0);
}

Bitmap* Blender::AnswerStream(int32_t width, int32_t height) {
  Bitmap* surface = plg_RequestPicture(*in_, width, height);
  int32_t line = num_Trunc(line_->RequestValue());
  int32_t poly = num_Trunc(poly_->RequestValue());
  float frame = frame_->RequestValue();
  float y = y_->RequestValue();
  float x = x_->RequestValue();
  // The morph must come first: ani_Draw uses the positions it sets.
  ani_Morph(animation_, frame, x, y);
  ani_Draw(animation_, *surface, line, poly);
  return surface;
}
