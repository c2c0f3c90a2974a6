#include "plugins/registry.h"

#include <array>

#include "core/params.h"
#include "plugins/image/loop.h"
#include "plugins/image/metagram.h"
#include "plugins/image/mirror.h"
#include "plugins/image/mixer.h"
#include "plugins/image/object.h"
#include "plugins/image/scene.h"
#include "plugins/image/screen.h"
#include "plugins/image/shift.h"
#include "plugins/image/texture.h"
#include "plugins/image/window.h"
#include "plugins/image/zoomer.h"
#include "plugins/value/oscilator.h"

namespace {

template <class Kind>
PlugIn* Construct(Definition& definition) {
  return new Kind(definition);
}

constexpr std::array<plg_Type, 20> kTypes = {{
    {"loop", Construct<Loop>},
    {"object", Construct<Object>},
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
    {"metagram", Construct<MetaGram>},
    {"cache", nullptr},
    {"scene", Construct<Scene>},
}};

}  // namespace

std::span<const plg_Type> reg_Types() { return kTypes; }
