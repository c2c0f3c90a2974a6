#include "core/plugin.h"

#include <vector>

#include "platform/fatal.h"
#include "core/script.h"
#include "platform/bitmap.h"

namespace {

// How many requests are under way on the engine's one thread.
int requestDepth = 0;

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
  RequestScope() {
    if (requestDepth == 0) retired.DestroyAll();
    if (requestDepth >= PlugIn::kMaxRequestDepth)
      plg_RequestError("requests nest too deeply: the graph requests itself without a loop");
    ++requestDepth;
  }
  ~RequestScope() { --requestDepth; }
};

}  // namespace

PlugIn::PlugIn(Definition& built) : definition(&built) { built.building = this; }

PlugIn::PlugIn() : definition(nullptr) {}

PlugIn::~PlugIn() = default;

float PlugIn::RequestValue() {
  RequestScope scope;
  return AnswerValue();
}

Bitmap* PlugIn::RequestStream(int32_t width, int32_t height) {
  RequestScope scope;
  return AnswerStream(width, height);
}

float Stream::AnswerValue() { plg_RequestError("value request on stream plugin"); }

Bitmap* Value::AnswerStream(int32_t, int32_t) { plg_RequestError("stream request on value plugin"); }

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
