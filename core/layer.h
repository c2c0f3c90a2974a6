// Layer: the blank drawing surface. Made for every stream input a definition leaves out, it hands
// out one kept bitmap of the requested size and never writes it: what the plug-ins that receive it
// draw stays there for the next frame. A new size keeps a rescaled copy. The first bitmap is black.
#pragma once

#include "core/plugin.h"

class Layer : public Stream {
 public:
  Layer() = default;
  ~Layer() override;

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  Bitmap* bitmap_ = nullptr;  // owned
};
