#include "core/factory.h"

#include "core/fatal.h"
#include "core/params.h"
#include "core/plugin.h"
#include "core/script.h"
#include "plugins/image/loop.h"
#include "plugins/image/mirror.h"
#include "plugins/image/mixer.h"
#include "plugins/image/screen.h"
#include "plugins/image/shift.h"
#include "plugins/image/texture.h"
#include "plugins/image/window.h"
#include "plugins/image/zoomer.h"
#include "plugins/value/oscilator.h"

namespace {

// How many '='-bound definitions are having their plug-in built for the first time, on the
// engine's one thread. A ':'-bound definition met again while it is being built would be built
// without end, unless such a build began in between: that plug-in answers the second time round.
int32_t sharedBuildsUnderWay = 0;

template <class Kind>
PlugIn* Construct(Definition& definition) {
  return new Kind(definition);
}

const plg_Type* FindType(std::string_view word) {
  for (const plg_Type& type : plg_Types)
    if (type.word == word) return &type;
  return nullptr;
}

Definition* FindLabel(Definition* list, std::string_view label) {
  for (Definition* record = list; record; record = record->next.get())
    if (record->label == label) return record;
  return nullptr;
}

}  // namespace

const std::array<plg_Type, 20> plg_Types = {{
    {"loop", Construct<Loop>},
    {"object", nullptr},
    {"texture", Construct<Texture>},
    {"screen", Construct<Screen>},
    {"mirror", Construct<Mirror>},
    {"zoomer", Construct<Zoomer>},
    {"oscilator", Construct<Oscilator>},
    {"constant", Construct<Constant>},
    {"window", Construct<Window>},
    {"mixer", Construct<Mixer>},
    {"path", nullptr},
    {"key", nullptr},
    {"fork", nullptr},
    {"mouse", nullptr},
    {"selector", nullptr},
    {"blender", nullptr},
    {"shift", Construct<Shift>},
    {"metagram", nullptr},
    {"cache", nullptr},
    {"scene", nullptr},
}};

PlugIn* plg_Get(Definition* list, std::string_view label) {
  Definition* definition = FindLabel(list, label);
  if (!definition) plg_BuildError("plg_Get(): label '%.*s' doesn't exists", int(label.size()), label.data());
  const plg_Type* type = FindType(definition->type);
  if (!type) plg_BuildError("plg_Get(): plugin '%s' doesn't exists", definition->type.c_str());
  if (definition->binding == 2 && definition->instance) return definition->instance.get();
  if (!type->construct)
    plg_BuildError("plg_Get(): plugin '%s' is not built into this engine yet", definition->type.c_str());
  int32_t outer = definition->buildingAt;
  if (outer == sharedBuildsUnderWay)
    plg_BuildError("plg_Get(): label '%s' refers to itself", definition->label.c_str());

  bool shared = definition->binding == 2;
  definition->buildingAt = sharedBuildsUnderWay;
  sharedBuildsUnderWay += shared;
  PlugIn* plugIn = type->construct(*definition);
  sharedBuildsUnderWay -= shared;
  definition->buildingAt = outer;
  return plugIn;
}
