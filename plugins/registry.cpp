#include "plugins/registry.h"

#include <array>
#include <type_traits>

#include "plugins/image/blender.h"
#include "plugins/image/cache.h"
#include "plugins/image/fork.h"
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
#include "plugins/value/key.h"
#include "plugins/value/mouse.h"
#include "plugins/value/oscilator.h"
#include "plugins/value/path.h"
#include "plugins/value/selector.h"

namespace {

template <class Kind>
PlugIn* Construct(Definition& definition) {
  return new Kind(definition);
}

// What a row says beyond its word and class.
struct Facts {
  bool shows = false;
  std::string_view script{}, count{};
};

// The parameters and the kind of plug-in come from the class itself.
template <class Kind>
constexpr reg_Type Row(std::string_view word, Facts facts = {}) {
  return {.word = word,
          .construct = Construct<Kind>,
          .params = Kind::kParams,
          .value = std::is_base_of_v<Value, Kind>,
          .shows = facts.shows,
          .script = facts.script,
          .count = facts.count};
}

// In the order the factory tests the words. One row a line: scripts/check-type-words.sh reads the
// words from here.
constexpr std::array kRows = {
    Row<Loop>("loop"),
    Row<Object>("object"),
    Row<Texture>("texture"),
    Row<Screen>("screen", {.shows = true}),
    Row<Mirror>("mirror"),
    Row<Zoomer>("zoomer"),
    Row<Oscilator>("oscilator"),
    Row<Constant>("constant"),
    Row<Window>("window"),
    Row<Mixer>("mixer"),
    Row<Path>("path"),
    Row<Key>("key"),
    Row<Fork>("fork", {.count = Fork::kNum.name}),
    Row<Mouse>("mouse"),
    Row<Selector>("selector", {.count = Selector::kNum.name}),
    Row<Blender>("blender"),
    Row<Shift>("shift"),
    Row<MetaGram>("metagram", {.script = MetaGram::kMg.name}),
    Row<Cache>("cache"),
    Row<Scene>("scene"),
};

// The factory's view of the rows: the word and the constructor.
constexpr auto kFactoryTypes = [] {
  std::array<plg_Type, kRows.size()> types{};
  for (size_t i = 0; i < kRows.size(); i++) types[i] = {kRows[i].word, kRows[i].construct};
  return types;
}();

// A row's script and count parameters are among its own: a row that names another class's
// parameter would send tarnu check looking for a name its type never reads.
constexpr bool Owns(const reg_Type& row, std::string_view name) {
  if (name.empty()) return true;
  for (const lst_Param& own : row.params)
    if (own.name == name) return true;
  return false;
}
static_assert([] {
  for (const reg_Type& row : kRows)
    if (!Owns(row, row.script) || !Owns(row, row.count)) return false;
  return true;
}());

// The row of the type a section's output should be.
constexpr size_t kRoot = [] {
  size_t root = 0;
  while (root < kRows.size() && !kRows[root].shows) root++;
  return root;
}();
static_assert(kRoot < kRows.size(), "a type must show the frames of a scene");

}  // namespace

std::span<const plg_Type> reg_Types() { return kFactoryTypes; }

std::span<const reg_Type> reg_Rows() { return kRows; }

const reg_Type* reg_Find(std::string_view word) {
  for (const reg_Type& row : kRows)
    if (row.word == word) return &row;
  return nullptr;
}

std::span<const lst_Param> reg_ParamsOf(std::string_view word) {
  const reg_Type* row = reg_Find(word);
  return row ? row->params : std::span<const lst_Param>();
}

const reg_Type& reg_Root() { return kRows[kRoot]; }
