// Texture: a picture from the data archive (a PNG, loaded as intensities when the plug-in is
// built). Asked at another size than it holds, it rescales what it holds (the last copy, not the
// loaded picture) and keeps the result. A picture that cannot be loaded is the build error
// "texture 'NAME' not found".
//   texture(in=NAME)
#pragma once

#include "core/params.h"
#include "core/plugin.h"

class Texture : public Stream {
 public:
  explicit Texture(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kIn{"in", lst_Picture, true};
  static constexpr lst_Param kParams[] = {kIn};

  ~Texture() override;

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  Bitmap* picture_;  // owned
};
