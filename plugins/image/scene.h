// Scene: a lightmapped 3D set from the data archive, drawn over the drawing surface through its
// camera. The scene file (bsp=) is loaded into the scene slot idx (0-7) when the plug-in is built,
// with its lightmaps "map.IDX/..."; a later scene plug-in with the same idx replaces the slot's
// scene for both. A file that cannot be loaded, or an idx outside 0-7, is the build error
// "3d scene 'NAME'". Every frame asks in, then yfov, xfov, ywin, xwin and frame, and draws with a
// depth buffer of the plug-in's own.
//   scene(bsp=NAME, idx=0, in=STREAM, xfov=320, yfov=320, xwin=320, ywin=240, frame=0)
#pragma once

#include "core/params.h"
#include "core/plugin.h"
#include "render3d/scene_render.h"

class Scene : public Stream {
 public:
  explicit Scene(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kBsp{"bsp", lst_Entry, true}, kIdx{"idx", lst_Number}, kIn{"in", lst_Stream},
                             kXfov{"xfov", lst_Value}, kYfov{"yfov", lst_Value}, kXwin{"xwin", lst_Value},
                             kYwin{"ywin", lst_Value}, kFrame{"frame", lst_Value};
  static constexpr lst_Param kParams[] = {kBsp, kIdx, kIn, kXfov, kYfov, kXwin, kYwin, kFrame};

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  int32_t slot_;
  PlugIn* in_;
  PlugIn* xfov_;  // focal lengths in pixels
  PlugIn* yfov_;
  PlugIn* xwin_;  // view window in pixels
  PlugIn* ywin_;
  PlugIn* frame_;  // camera time in key frames
  SceneRenderer renderer_;
};
