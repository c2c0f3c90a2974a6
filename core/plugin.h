// The plug-in classes. A Stream answers a stream request (width, height) with an 8-bit Bitmap of
// that size owned by itself or by the plug-in it passes it on from; a Value answers a value request
// with a float. Requests enter through RequestStream / RequestValue, which bound how deeply they
// nest (a graph that requests itself without a Loop to break the cycle ends with a request error);
// each class answers in AnswerStream / AnswerValue. Asking a Stream for a value, or a Value for a
// stream, is a request error. A plug-in owns the plug-in in its next field.
#pragma once

#include <cstdint>
#include <memory>

struct Bitmap;
struct Definition;

class PlugIn {
 public:
  virtual ~PlugIn();
  PlugIn(const PlugIn&) = delete;
  PlugIn& operator=(const PlugIn&) = delete;

  float RequestValue();
  Bitmap* RequestStream(int32_t width, int32_t height);

  // The definition this plug-in was built from; none for plug-ins made for a parameter value.
  Definition* definition;
  // The plug-in built before this one from the same definition, or the next member of a
  // definition's parameter chain. Owned.
  std::unique_ptr<PlugIn> next;

  // Deepest nesting of requests before the graph is taken to request itself.
  static constexpr int kMaxRequestDepth = 2000;

 protected:
  // A plug-in built from a definition. While the derived class reads its parameters it is the
  // definition's plug-in under construction, so a '='-bound label that refers back to itself gets
  // it; the factory adopts it as the definition's instance once its constructor has finished.
  explicit PlugIn(Definition& built);
  // A plug-in made for a parameter value; the reader puts it on the definition's parameter chain.
  PlugIn();

  virtual float AnswerValue() = 0;
  virtual Bitmap* AnswerStream(int32_t width, int32_t height) = 0;
};

class Stream : public PlugIn {
 protected:
  using PlugIn::PlugIn;
  float AnswerValue() final;  // request error "value request on stream plugin"
};

class Value : public PlugIn {
 protected:
  using PlugIn::PlugIn;
  Bitmap* AnswerStream(int32_t width, int32_t height) final;  // "stream request on value plugin"
};

// The definition of the innermost request under way; after a request error, the definition whose
// plug-in raised it (until the next request begins), so that a checker can name its label. Null
// when none, or for a plug-in made for a parameter value.
const Definition* plg_Answering();

// A stream request on an input that must answer with a picture; an input that answers with none
// (a screen used as an input) is the request error "stream input gave no picture".
Bitmap* plg_RequestPicture(PlugIn& input, int32_t width, int32_t height);

// Gives up a picture a plug-in answered with and now replaces (its input asked at a new size). The
// picture is destroyed when the next outermost request begins: plug-ins that still hold it in the
// requests under way (a mixer asks tex, then in, whose graph may ask the same tex at another size)
// go on reading it, and an outermost request's answer stays readable until the next one.
void plg_RetirePicture(Bitmap* picture);

// Puts plugIn in front of the definition's parameter chain, which then owns it.
PlugIn* plg_Own(Definition& owner, PlugIn* plugIn);
