/*
 * Maps each plug-in type word to the parameters it reads and to whether it answers values or
 * streams. Lookups scan kTable in order and take the first row whose word matches. reg_KindName
 * turns a parameter kind into the word used in messages, indexing kKindNames by the kind's enum
 * value.
 */
#include "plugins/parameters.h"

#include <array>

namespace {

using K = reg_Kind;

// One row of kTable: a type word, its parameter list and whether it makes a value plug-in.
struct TypeParams {
  std::string_view word;
  std::span<const reg_Param> params;
  bool value = false;  // a value plug-in (answers numbers); the others are streams
};

// The third field marks a required parameter; any entry without it is optional.
constexpr reg_Param kLoop[] = {{"in", K::Stream}, {"type", K::Value}};
// A texture's input is a named picture rather than a stream label, and the type cannot be built
// without it.
constexpr reg_Param kTexture[] = {{"in", K::Picture, true}};
constexpr reg_Param kScreen[] = {
    {"in", K::Stream}, {"shade", K::Value}, {"xres", K::Number}, {"yres", K::Number}, {"pal", K::Palette, true}};
constexpr reg_Param kMirror[] = {{"in", K::Stream}, {"tex", K::Stream}, {"level", K::Value}};
constexpr reg_Param kZoomer[] = {{"in", K::Stream}, {"tex", K::Stream}, {"x", K::Value},
                                 {"y", K::Value},   {"scale", K::Value}, {"rot", K::Value}};
constexpr reg_Param kOscilator[] = {{"fce", K::Value}, {"freq", K::Value}, {"amp", K::Value}, {"add", K::Value},
                                    {"phase", K::Value}, {"time", K::Value}, {"cmd", K::Value}};
constexpr reg_Param kConstant[] = {{"k", K::Number}};
constexpr reg_Param kWindow[] = {{"in", K::Stream}, {"win", K::Stream}, {"type", K::Value}, {"x", K::Value},
                                 {"y", K::Value},   {"w", K::Value},     {"h", K::Value},    {"xs", K::Value},
                                 {"ys", K::Value},  {"ws", K::Value},    {"hs", K::Value}};
constexpr reg_Param kMixer[] = {
    {"in", K::Stream}, {"tex", K::Stream}, {"bump", K::Stream}, {"op", K::Value}, {"int", K::Value}};
constexpr reg_Param kShift[] = {{"in", K::Stream}, {"tex", K::Stream}, {"type", K::Value}, {"x1", K::Value},
                                {"x2", K::Value},  {"y1", K::Value},   {"y2", K::Value}};

// A picture script's float variables are parameters too: the names the script declares, read when
// the plug-in is built.
constexpr reg_Param kMetaGram[] = {{"mg", K::Text, true}, {"in", K::Stream}, {"col", K::Value}};

// obj is the only required parameter, and bump names a picture in the data file rather than a
// stream.
constexpr reg_Param kObject[] = {
    {"obj", K::Entry, true},  {"bump", K::Picture}, {"in", K::Stream}, {"tex", K::Stream}, {"x", K::Value},
    {"y", K::Value},    {"z", K::Value},      {"rr", K::Value},  {"gg", K::Value},   {"bb", K::Value},
    {"a", K::Value},    {"b", K::Value},      {"c", K::Value},   {"skew", K::Value}, {"frame", K::Value},
    {"r", K::Value},    {"type", K::Value}};

constexpr reg_Param kScene[] = {{"bsp", K::Entry, true}, {"idx", K::Number}, {"in", K::Stream},  {"xfov", K::Value},
                                {"yfov", K::Value}, {"xwin", K::Value},  {"ywin", K::Value}, {"frame", K::Value}};

// Both num and the y text are required, and the points in y are read as text by the type itself.
constexpr reg_Param kPath[] = {{"num", K::Number, true}, {"type", K::Value}, {"y", K::Text, true},
                               {"time", K::Value},  {"org", K::Value},  {"scale", K::Value}};
constexpr reg_Param kKey[] = {{"inc", K::Key},     {"dec", K::Key},   {"min", K::Value},
                              {"start", K::Value}, {"max", K::Value}, {"step", K::Value}};
// k%d and s%d stand for k1 ... kN and s1 ... sN, with N taken from num.
constexpr reg_Param kFork[] = {{"num", K::Number, true}, {"type", K::Value}, {"on", K::Key},     {"key", K::Key},
                               {"inc", K::Key},    {"dec", K::Key},    {"k%d", K::Key},    {"s%d", K::Stream},
                               {"in", K::Stream},  {"val", K::Value}};
constexpr reg_Param kMouse[] = {{"min", K::Value}, {"max", K::Value}, {"axis", K::Value}};
// A selector's values are read as streams would be (one left out is a blank surface), but must be values.
constexpr reg_Param kSelector[] = {{"num", K::Number, true}, {"type", K::Value}, {"time", K::Value},
                                   {"k%d", K::Key},    {"inc", K::Key},    {"dec", K::Key},
                                   {"key", K::Key},    {"t%d", K::Number}, {"v%d", K::Value}};
// ys and xs are plain numbers, while the rest are stream or value inputs.
constexpr reg_Param kBlender[] = {{"ani", K::Entry, true},  {"ys", K::Number},  {"xs", K::Number},
                                  {"in", K::Stream},  {"frame", K::Value}, {"line", K::Value},
                                  {"poly", K::Value}, {"x", K::Value},     {"y", K::Value}};
constexpr reg_Param kCache[] = {
    {"size", K::Number}, {"in", K::Stream}, {"frame", K::Value}, {"reset", K::Value}, {"shift", K::Value}};

// The size is fixed at 20, which matches the rows listed, and a lookup finds rows by word, not by
// position. Only oscilator, constant, path, key, mouse and selector are marked as value types.
constexpr std::array<TypeParams, 20> kTable = {{
    {"loop", kLoop},
    {"texture", kTexture},
    {"screen", kScreen},
    {"mirror", kMirror},
    {"zoomer", kZoomer},
    {"oscilator", kOscilator, true},
    {"constant", kConstant, true},
    {"window", kWindow},
    {"mixer", kMixer},
    {"shift", kShift},
    {"metagram", kMetaGram},
    {"object", kObject},
    {"scene", kScene},
    {"path", kPath, true},
    {"key", kKey, true},
    {"fork", kFork},
    {"mouse", kMouse, true},
    {"selector", kSelector, true},
    {"blender", kBlender},
    {"cache", kCache},
}};

constexpr std::array<std::string_view, 9> kKindNames = {
    "a plain number", "a value", "a stream", "a value or a stream", "a picture", "a palette", "an entry of tarnu.dat",
    "text", "a key"};
// The assert checks only the count: kind names must stay in enum order, or messages would name the
// wrong kind.
static_assert(kKindNames.size() == size_t(K::Key) + 1);

}  // namespace

std::span<const reg_Param> reg_ParamsOf(std::string_view word) {
  for (const TypeParams& type : kTable)
    if (type.word == word) return type.params;
  // An unknown word gets an empty span, the same as a type with no parameters.
  return {};
}

bool reg_IsValueType(std::string_view word) {
  for (const TypeParams& type : kTable)
    if (type.word == word) return type.value;
  // An unknown word answers false, just as a stream type does.
  return false;
}

// The kind's enum value indexes kKindNames; the static_assert above keeps one name per kind.
std::string_view reg_KindName(reg_Kind kind) { return kKindNames[size_t(kind)]; }
