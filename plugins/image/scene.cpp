/*
 * Scene construction loads the bsp= file into the slot read from idx= and keeps that slot number.
 * Each request fetches the surface from in, then asks yfov, xfov, ywin, xwin and frame in that
 * order. It then renders the slot's scene over that surface with this plug-in's own renderer. A
 * failed load stops the build.
 */
#include "plugins/image/scene.h"

#include <string>

#include "core/numbers.h"
#include "core/params.h"
#include "platform/fatal.h"
#include "render3d/scene_file.h"

namespace {

// A scene without bsp= names no file (rather than whatever string was read last).
int32_t LoadScene(const Definition& definition) {
  std::string name = lst_FindString(definition, Scene::kBsp).value_or("");
  // idx= is truncated to an integer; scn_Load refusing either the slot or the file is the build
  // error.
  int32_t slot = num_Trunc(lst_GetFloat(definition, Scene::kIdx, 0));
  if (!scn_Load(slot, name)) plg_BuildError("3d scene '%s'", name.c_str());
  return slot;
}

}  // namespace

Scene::Scene(Definition& built)
    : Stream(built),
      slot_(LoadScene(built)),
      in_(lst_GetStream(built, kIn)),
      xfov_(lst_GetValue(built, kXfov, 320)),
      yfov_(lst_GetValue(built, kYfov, 320)),
      xwin_(lst_GetValue(built, kXwin, 320)),
      ywin_(lst_GetValue(built, kYwin, 240)),
      frame_(lst_GetValue(built, kFrame, 0)) {}

Bitmap* Scene::AnswerStream(int32_t width, int32_t height) {
  Bitmap* target = plg_RequestPicture(*in_, width, height);
  float yfov = yfov_->RequestValue();
  float xfov = xfov_->RequestValue();
  float ywin = ywin_->RequestValue();
  float xwin = xwin_->RequestValue();
  float frame = frame_->RequestValue();
  scn_Render(renderer_, slot_, 0, frame, xwin, ywin, xfov, yfov, *target);
  return target;
}
