#include "core/factory.h"

#include <memory>

#include "core/plugin.h"
#include "core/script.h"
#include "platform/fatal.h"

namespace {

// How many '='-bound definitions are having their plug-in built for the first time, on the
// engine's one thread. A ':'-bound definition met again while it is being built would be built
// without end, unless such a build began in between: that plug-in answers the second time round.
int32_t sharedBuildsUnderWay = 0;

// Marks a definition as being built for as long as its plug-in's constructor runs, and restores
// the marks when it ends, normally or through a build error.
class BuildScope {
 public:
  explicit BuildScope(Definition& definition)
      : definition_(definition),
        outerAt_(definition.buildingAt),
        outerBuilding_(definition.building),
        shared_(definition.binding == 2) {
    definition.buildingAt = sharedBuildsUnderWay;
    sharedBuildsUnderWay += shared_;
  }
  ~BuildScope() {
    sharedBuildsUnderWay -= shared_;
    definition_.buildingAt = outerAt_;
    definition_.building = outerBuilding_;
  }
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;

 private:
  Definition& definition_;
  int32_t outerAt_;
  PlugIn* outerBuilding_;
  bool shared_;
};

// The installed type words.
std::span<const plg_Type> typeWords;

const plg_Type* FindType(std::string_view word) {
  for (const plg_Type& type : typeWords)
    if (type.word == word) return &type;
  return nullptr;
}

Definition* FindLabel(Definition* list, std::string_view label) {
  for (Definition* record = list; record; record = record->next.get())
    if (record->label == label) return record;
  return nullptr;
}

}  // namespace

void plg_SetTypes(std::span<const plg_Type> types) { typeWords = types; }

std::span<const plg_Type> plg_Types() { return typeWords; }

PlugIn* plg_Get(Definition* list, std::string_view label) {
  Definition* definition = FindLabel(list, label);
  if (!definition) plg_BuildError("plg_Get(): label '%.*s' doesn't exists", int(label.size()), label.data());
  const plg_Type* type = FindType(definition->type);
  if (!type) plg_BuildError("plg_Get(): plugin '%s' doesn't exists", definition->type.c_str());
  if (definition->binding == 2 && definition->instance) return definition->instance.get();
  if (definition->binding == 2 && definition->building) return definition->building;
  if (!type->construct)
    plg_BuildError("plg_Get(): plugin '%s' is not built into this engine yet", definition->type.c_str());
  int32_t outer = definition->buildingAt;
  if (outer == sharedBuildsUnderWay)
    plg_BuildError("plg_Get(): label '%s' refers to itself", definition->label.c_str());

  BuildScope scope(*definition);
  std::unique_ptr<PlugIn> plugIn(type->construct(*definition));
  // Adopted only now: a constructor that fails (a build error) leaves the definition as it was.
  plugIn->next = std::move(definition->instance);
  definition->instance = std::move(plugIn);
  return definition->instance.get();
}
