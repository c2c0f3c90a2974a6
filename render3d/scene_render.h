// Scene rendering: draws a loaded scene into a bitmap through its camera. The camera follows its
// eye and target tracks; objects stay where their tracks put them at frame 0, placed through the
// hierarchy. Faces that turn their back to the eye are skipped; the others are clipped in object
// space against the four sides of a view window centred on the target, projected, and filled with
// perspective-correct lightmaps or a flat colour (255 for faces textured "LIGHT", 0 otherwise).
// Polygons are never sorted: a depth buffer of -1/Z, the target's size and cleared every frame,
// decides what is seen. The caller owns that buffer in a SceneRenderer (the Scene plug-in keeps
// one); nothing else outlives a call. The work is split in two passes so that each can be timed:
// scn_Transform (camera, hierarchy, culling, clipping, projection, gradients) and scn_Rasterize.
#pragma once

#include <cstdint>
#include <vector>

#include "render3d/scene_file.h"
#include "render3d/scene_spans.h"

struct SceneView {
  int32_t camera = 0;
  float frame = 0;             // camera time in key frames; below 0 counts as 0
  float xwin = 320, ywin = 240;  // view window in pixels, centred on the target
  float xfov = 320, yfov = 320;  // focal lengths in pixels
};

// What one caller keeps from frame to frame, so that drawing allocates nothing once the target's
// size has settled: the depth buffer (q = -1/Z, one float per pixel of the last target, rows as
// the target's) and the storage of a frame's polygons.
struct SceneRenderer {
  std::vector<float> depth;
  int32_t depthWidth = 0, depthHeight = 0;
  std::vector<ScreenPolygon> polygons;
};

// The frame's polygons in drawing order (polygons is cleared first). Nothing is drawn for a camera
// the scene does not have.
void scn_Transform(SceneData& scene, const SceneView& view, int32_t width, int32_t height,
                   std::vector<ScreenPolygon>& polygons);

// Sizes and clears the renderer's depth buffer for target and fills the polygons into it.
void scn_Rasterize(SceneRenderer& renderer, const std::vector<ScreenPolygon>& polygons, Bitmap& target);

// Both passes for the scene in slot (an empty slot draws nothing), through the renderer's polygons.
void scn_Render(SceneRenderer& renderer, int32_t slot, int32_t camera, float frame, float xwin, float ywin,
                float xfov, float yfov, Bitmap& target);
