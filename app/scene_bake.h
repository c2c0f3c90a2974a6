// Lightmap baking: the level of every texel of every lit parallelogram, from a simple light model
// in world space. A texel samples the point of the parallelogram under its centre (the margin
// texels the nearest such point inside it); its level is the ambient level plus, for each light
// that the point faces and sees, LEVEL x cos(angle to the normal) / (1 + (distance / RADIUS)^2),
// rounded and clamped to 0-255. Shadow rays test every face of the scene but those textured
// "LIGHT" (lamps cast no shadow), through a bounding-volume hierarchy.
#pragma once

#include "app/scene_description.h"
#include "app/scene_model.h"

// Fills the levels of every lit patch of model.
void bake_Lightmaps(const SceneDescription& description, SceneModel& model);
