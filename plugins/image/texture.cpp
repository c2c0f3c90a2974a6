/*
 * Holds one loaded picture and answers each request with it. When the requested size differs from
 * the one held, it replaces the picture with a rescaled copy and keeps that copy for later
 * requests.
 */
#include "plugins/image/texture.h"

#include "platform/fatal.h"
#include "core/params.h"
#include "platform/picture.h"

namespace {

// A texture without in= names no picture (rather than whatever string was read last).
Bitmap* LoadPicture(const Definition& definition) {
  std::string name = lst_FindString(definition, Texture::kIn).value_or("");
  Bitmap* picture = bmp_Load(name);
  if (!picture) plg_BuildError("texture '%s' not found", name.c_str());
  return picture;
}

}  // namespace

Texture::Texture(Definition& built) : Stream(built), picture_(LoadPicture(built)) {}

Texture::~Texture() { bmp_Destroy(picture_); }

Bitmap* Texture::AnswerStream(int32_t width, int32_t height) {
  if (picture_->width == width && picture_->height == height) return picture_;
  Bitmap* resized = bmp_Create(width, height);
  bmp_Scale(*picture_, *resized);
  // The old picture was handed out by earlier requests, so it goes to plg_RetirePicture rather
  // than bmp_Destroy.
  plg_RetirePicture(picture_);
  return picture_ = resized;
}
