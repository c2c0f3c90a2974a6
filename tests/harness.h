// A harness for testing plug-ins on small fixtures: compiles a section, lets the test put fake
// plug-ins behind '='-bound labels, and logs the requests the fakes receive.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/plugin.h"
#include "core/script.h"
#include "platform/bitmap.h"
#include "tests/support.h"

// Every request a fake receives, as "label" or "label WxH".
using RequestLog = std::vector<std::string>;

// A stream that answers with its own picture (resized to the request, pixels kept where sizes
// match) or, when given a hook, with whatever the hook does.
class FakeStream : public Stream {
 public:
  FakeStream(std::string name, RequestLog* log, int32_t width, int32_t height, std::vector<uint8_t> pixels);
  ~FakeStream() override;
  Bitmap* picture() { return picture_; }
  std::function<Bitmap*(int32_t, int32_t)> hook;

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  std::string name_;
  RequestLog* log_;
  Bitmap* picture_;
};

class FakeValue : public Value {
 public:
  FakeValue(std::string name, RequestLog* log, float value) : name_(std::move(name)), log_(log), value(value) {}

 protected:
  float AnswerValue() override;

 private:
  std::string name_;
  RequestLog* log_;

 public:
  float value;
};

class Harness {
 public:
  // body: the section's statements. Labels that fakes stand behind are written "x = fork();".
  // more: text after the section in the same script file (picture scripts, other sections).
  explicit Harness(const std::string& body, const std::string& more = "");
  PlugIn* Get(const std::string& label) { return plg_Get(list_.get(), label); }
  FakeStream* InjectStream(const std::string& label, int32_t width, int32_t height, std::vector<uint8_t> pixels);
  FakeValue* InjectValue(const std::string& label, float value);
  Bitmap* Request(const std::string& label, int32_t width, int32_t height) {
    return Get(label)->RequestStream(width, height);
  }
  RequestLog log;

 private:
  Definition& Find(const std::string& label);
  TempDir dir_;
  std::unique_ptr<Definition> list_;
};

std::vector<uint8_t> Pixels(const Bitmap* bitmap);
