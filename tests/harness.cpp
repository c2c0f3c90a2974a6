/*
 * Implements the test fakes and the harness. FakeStream answers stream requests from its own
 * bitmap and logs each one as "name WxH"; FakeValue logs its name and returns its value. Harness
 * compiles the body into a section, and Inject* puts a fake in place of the labelled definition's
 * instance.
 */
#include "tests/harness.h"

#include <cstring>

FakeStream::FakeStream(std::string name, RequestLog* log, int32_t width, int32_t height, std::vector<uint8_t> pixels)
    : name_(std::move(name)), log_(log), picture_(bmp_Create(width, height)) {
  // Copies at most width × height bytes; an empty vector leaves the bitmap as bmp_Create made it.
  if (!pixels.empty())
    std::memcpy(picture_->pixels, pixels.data(), std::min(pixels.size(), size_t(width) * size_t(height)));
}

FakeStream::~FakeStream() { bmp_Destroy(picture_); }

Bitmap* FakeStream::AnswerStream(int32_t width, int32_t height) {
  // Logged before the hook runs, so hooked requests appear too.
  log_->push_back(name_ + " " + std::to_string(width) + "x" + std::to_string(height));
  if (hook) return hook(width, height);
  // On a size mismatch, the scaled copy becomes the picture, so later requests reuse it.
  if (picture_->width != width || picture_->height != height) {
    Bitmap* resized = bmp_Create(width, height);
    bmp_Scale(*picture_, *resized);
    plg_RetirePicture(picture_);
    picture_ = resized;
  }
  return picture_;
}

float FakeValue::AnswerValue() {
  log_->push_back(name_);
  return value;
}

Harness::Harness(const std::string& body, const std::string& more) {
  // The section's closing brace comes after body; more follows it.
  list_ = plg_Compile("s", nullptr, dir_.Write("tarnu.plg", "s\n" + body + "}\n" + more).c_str());
  plg_SetSection(list_.get());
}

Definition& Harness::Find(const std::string& label) {
  for (Definition* d = list_.get(); d; d = d->next.get())
    if (d->label == label) return *d;
  // An unknown label is a test error, so the harness aborts.
  std::abort();
}

FakeStream* Harness::InjectStream(const std::string& label, int32_t width, int32_t height, std::vector<uint8_t> pixels) {
  auto* fake = new FakeStream(label, &log, width, height, std::move(pixels));
  Find(label).instance.reset(fake);
  return fake;
}

FakeValue* Harness::InjectValue(const std::string& label, float value) {
  auto* fake = new FakeValue(label, &log, value);
  Find(label).instance.reset(fake);
  return fake;
}

std::vector<uint8_t> Pixels(const Bitmap* bitmap) {
  return std::vector<uint8_t>(bitmap->pixels, bitmap->pixels + size_t(bitmap->width) * size_t(bitmap->height));
}
