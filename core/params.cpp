/*
 * Reads named parameters out of a definition's params text and turns input values into plug-ins.
 * Each public reader first reports the read to the installed observer, then looks up the
 * lower-cased name with a plain substring search. The input readers share ReadInput, which chooses
 * an expression, a constant or a label lookup from the value's first character; the plug-ins it
 * makes go on the definition's parameter chain through plg_Own. The lst_Param overloads only build
 * the name with lst_Name and delegate.
 */
#include "core/params.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/expression.h"
#include "core/factory.h"
#include "platform/fatal.h"
#include "core/script.h"
#include "core/layer.h"

namespace {

// The buffer lst_GetString hands out, shared by all its calls.
char sharedString[256];

// Who is told of the parameters read, if anyone.
lst_Observer observer = nullptr;
void* observerContext = nullptr;

void Observe(const Definition& definition, std::string_view name, lst_Read read) {
  if (observer) observer(observerContext, definition, name, read);
}

std::string LowerCase(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The value text of the first occurrence of name, or nothing.
std::optional<std::string_view> FindValue(const Definition& definition, std::string_view name) {
  std::string_view text = definition.params;
  // Only the name is lowered; the params text is searched as it stands.
  size_t at = text.find(LowerCase(name));
  if (at == std::string_view::npos) return std::nullopt;
  // The value starts right after the name; lowering maps byte to byte, so the name's size still
  // applies.
  std::string_view value = text.substr(at + name.size());
  // Up to the next space, or to the end of the text when none follows: " xres=320 yres=200" gives
  // "320" for " xres=".
  return value.substr(0, value.find(' '));
}

bool StartsNumber(char c) { return c == '+' || c == '-' || (c >= '0' && c <= '9'); }

// strtof needs a terminated string, so the view is copied; text that isn't a number gives 0.
float ReadFloat(std::string_view value) {
  std::string text(value);
  return std::strtof(text.c_str(), nullptr);
}

}  // namespace

// Reads k from its own definition; when k is absent the constant is 0.
Constant::Constant(Definition& built) : Value(built), value_(lst_GetFloat(built, kK, 0)) {}

std::string lst_Name(const lst_Param& param, int32_t number) {
  // The leading space and trailing '=' make the search match whole names only: " in=" never
  // matches inside " pin=".
  std::string name = " " + std::string(param.name) + "=";
  // Only the first %d is replaced: "s%d" with number 3 gives " s3=".
  if (size_t at = name.find("%d"); at != std::string::npos) name.replace(at, 2, std::to_string(number));
  return name;
}

void lst_SetObserver(lst_Observer newObserver, void* context) {
  observer = newObserver;
  observerContext = context;
}

float lst_GetFloat(const Definition& definition, std::string_view name, float fallback) {
  Observe(definition, name, lst_Read::Number);
  auto value = FindValue(definition, name);
  return value ? ReadFloat(*value) : fallback;
}

const char* lst_GetString(const Definition& definition, std::string_view name) {
  Observe(definition, name, lst_Read::String);
  if (auto value = FindValue(definition, name)) {
    // Longer values are cut to 255 bytes so the terminator fits.
    size_t length = std::min(value->size(), sizeof sharedString - 1);
    std::memcpy(sharedString, value->data(), length);
    sharedString[length] = '\0';
  }
  // The same buffer every time: a later call overwrites the text an earlier caller still holds.
  return sharedString;
}

std::optional<std::string> lst_FindString(const Definition& definition, std::string_view name) {
  Observe(definition, name, lst_Read::String);
  auto value = FindValue(definition, name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

const char* lst_Parse(const Definition& definition, std::string_view name) {
  Observe(definition, name, lst_Read::Rest);
  // Unlike FindValue, nothing is cut at a space: the result runs to the end of the params text.
  size_t at = definition.params.find(LowerCase(name));
  if (at == std::string::npos)
    plg_BuildError("lst_Parse(): parameter%.*s is compulsory", int(name.size()), name.data());
  return definition.params.c_str() + at + name.size();
}

namespace {

PlugIn* ReadInput(Definition& definition, std::string_view name) {
  auto found = FindValue(definition, name);
  if (!found) return nullptr;
  std::string value(*found);
  // The bracketed text, brackets included, goes to a Calculator owned by the definition's chain.
  if (value.starts_with('[')) return plg_Own(definition, new Calculator(definition, value));
  // A leading sign or digit means a number, so "-x" becomes a Constant holding strtof's 0.
  if (!value.empty() && StartsNumber(value[0])) return plg_Own(definition, new Constant(ReadFloat(value)));
  // Anything else is a label looked up in the definition's section; plg_Get ends the build when it
  // is unknown.
  return plg_Get(definition.section, value);
}

}  // namespace

PlugIn* lst_GetInput(Definition& definition, std::string_view name) {
  Observe(definition, name, lst_Read::Input);
  return ReadInput(definition, name);
}

PlugIn* lst_GetValue(Definition& definition, std::string_view name, float fallback) {
  Observe(definition, name, lst_Read::Value);
  if (PlugIn* input = ReadInput(definition, name)) return input;
  // An absent value becomes an owned Constant, so callers never receive null.
  return plg_Own(definition, new Constant(fallback));
}

PlugIn* lst_GetStream(Definition& definition, std::string_view name) {
  Observe(definition, name, lst_Read::Stream);
  if (PlugIn* input = ReadInput(definition, name)) return input;
  // An absent stream becomes an owned blank Layer.
  return plg_Own(definition, new Layer());
}

float lst_GetFloat(const Definition& definition, const lst_Param& param, float fallback) {
  // These overloads only build the searched name, " k=" for kK, and delegate.
  return lst_GetFloat(definition, lst_Name(param), fallback);
}

const char* lst_GetString(const Definition& definition, const lst_Param& param) {
  return lst_GetString(definition, lst_Name(param));
}

std::optional<std::string> lst_FindString(const Definition& definition, const lst_Param& param) {
  return lst_FindString(definition, lst_Name(param));
}

const char* lst_Parse(const Definition& definition, const lst_Param& param) {
  return lst_Parse(definition, lst_Name(param));
}

PlugIn* lst_GetValue(Definition& definition, const lst_Param& param, float fallback) {
  return lst_GetValue(definition, lst_Name(param), fallback);
}

PlugIn* lst_GetStream(Definition& definition, const lst_Param& param) {
  return lst_GetStream(definition, lst_Name(param));
}
