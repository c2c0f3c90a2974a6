#include "core/plugin.h"

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fatal.h"
#include "core/script.h"
#include "platform/bitmap.h"

namespace {

// How many requests are under way on the engine's one thread.
int requestDepth = 0;

// The innermost request's definition; a request that ends by an exception leaves it in place.
const Definition* answering = nullptr;

// Pictures given up during the requests under way, destroyed when the next outermost one begins
// (or when the program ends).
struct RetiredPictures {
  std::vector<Bitmap*> pictures;
  void DestroyAll() {
    for (Bitmap* picture : pictures) bmp_Destroy(picture);
    pictures.clear();
  }
  ~RetiredPictures() { DestroyAll(); }
} retired;

class RequestScope {
 public:
  // Counts the request only once it may go ahead: a constructor that throws has no destructor run.
  explicit RequestScope(const Definition* definition)
      : outer_(requestDepth == 0 ? nullptr : answering), exceptions_(std::uncaught_exceptions()) {
    if (requestDepth == 0) retired.DestroyAll();
    answering = definition;
    if (requestDepth >= PlugIn::kMaxRequestDepth)
      plg_RequestError("requests nest too deeply: the graph requests itself without a loop");
    ++requestDepth;
  }
  ~RequestScope() {
    --requestDepth;
    if (std::uncaught_exceptions() == exceptions_) answering = outer_;
  }

 private:
  const Definition* outer_;
  int exceptions_;
};

// Gives a request error that says nothing of its place the definition whose plug-in raised it,
// on a line of its own for standard error: "tarnu.plg:12: label 'pic' (a texture, which gives
// pictures): value request on stream plugin". The printed line stays as the engine gives it.
void Locate(FatalError& error, const PlugIn& plugIn) {
  const Definition* definition = plugIn.definition;
  if (!definition || !error.detail().empty()) return;
  std::string what = error.message().empty() ? error.what() : error.message();
  while (!what.empty() && what.back() == '\n') what.pop_back();
  const std::string& type = definition->type;
  bool vowel = !type.empty() && std::string_view("aeiou").find(type[0]) != std::string_view::npos;
  bool gives = dynamic_cast<const Value*>(&plugIn) != nullptr;
  error.WithDetail(definition->script + ":" + std::to_string(definition->line) + ": label '" + definition->label +
                   "' (" + (vowel ? "an " : "a ") + type + ", which gives " + (gives ? "numbers" : "pictures") +
                   "): " + what);
}

}  // namespace

PlugIn::PlugIn(Definition& built) : definition(&built) { built.building = this; }

PlugIn::PlugIn() : definition(nullptr) {}

PlugIn::~PlugIn() = default;

float PlugIn::RequestValue() {
  RequestScope scope(definition);
  try {
    return AnswerValue();
  } catch (FatalError& error) {
    Locate(error, *this);
    throw;
  }
}

Bitmap* PlugIn::RequestStream(int32_t width, int32_t height) {
  RequestScope scope(definition);
  try {
    return AnswerStream(width, height);
  } catch (FatalError& error) {
    Locate(error, *this);
    throw;
  }
}

float Stream::AnswerValue() { plg_RequestError("value request on stream plugin"); }

Bitmap* Value::AnswerStream(int32_t, int32_t) { plg_RequestError("stream request on value plugin"); }

const Definition* plg_Answering() { return answering; }

Bitmap* plg_RequestPicture(PlugIn& input, int32_t width, int32_t height) {
  Bitmap* picture = input.RequestStream(width, height);
  if (!picture) plg_RequestError("stream input gave no picture");
  return picture;
}

void plg_RetirePicture(Bitmap* picture) {
  if (picture) retired.pictures.push_back(picture);
}

PlugIn* plg_Own(Definition& owner, PlugIn* plugIn) {
  plugIn->next = std::move(owner.owned);
  owner.owned.reset(plugIn);
  return plugIn;
}
