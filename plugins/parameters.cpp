#include "plugins/parameters.h"

#include <array>

namespace {

using K = reg_Kind;

struct TypeParams {
  std::string_view word;
  std::span<const reg_Param> params;
};

constexpr reg_Param kLoop[] = {{"in", K::Stream}, {"type", K::Value}};
constexpr reg_Param kTexture[] = {{"in", K::Picture}};
constexpr reg_Param kScreen[] = {
    {"in", K::Stream}, {"shade", K::Value}, {"xres", K::Number}, {"yres", K::Number}, {"pal", K::Palette}};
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
constexpr reg_Param kMetaGram[] = {{"mg", K::Text}, {"in", K::Stream}, {"col", K::Value}};

constexpr reg_Param kObject[] = {
    {"obj", K::Entry},  {"bump", K::Picture}, {"in", K::Stream}, {"tex", K::Stream}, {"x", K::Value},
    {"y", K::Value},    {"z", K::Value},      {"rr", K::Value},  {"gg", K::Value},   {"bb", K::Value},
    {"a", K::Value},    {"b", K::Value},      {"c", K::Value},   {"skew", K::Value}, {"frame", K::Value},
    {"r", K::Value},    {"type", K::Value}};

constexpr reg_Param kScene[] = {{"bsp", K::Entry}, {"idx", K::Number}, {"in", K::Stream},  {"xfov", K::Value},
                                {"yfov", K::Value}, {"xwin", K::Value},  {"ywin", K::Value}, {"frame", K::Value}};

constexpr std::array<TypeParams, 13> kTable = {{
    {"loop", kLoop},
    {"texture", kTexture},
    {"screen", kScreen},
    {"mirror", kMirror},
    {"zoomer", kZoomer},
    {"oscilator", kOscilator},
    {"constant", kConstant},
    {"window", kWindow},
    {"mixer", kMixer},
    {"shift", kShift},
    {"metagram", kMetaGram},
    {"object", kObject},
    {"scene", kScene},
}};

constexpr std::array<std::string_view, 8> kKindNames = {
    "a plain number", "a value", "a stream", "a value or a stream", "a picture", "a palette", "an entry of tarnu.dat",
    "text"};
static_assert(kKindNames.size() == size_t(K::Text) + 1);

}  // namespace

std::span<const reg_Param> reg_ParamsOf(std::string_view word) {
  for (const TypeParams& type : kTable)
    if (type.word == word) return type.params;
  return {};
}

std::string_view reg_KindName(reg_Kind kind) { return kKindNames[size_t(kind)]; }
