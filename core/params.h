// Parameter readers: plug-in constructors read their settings from their definition's parameter
// text, " name=value name=value ...", by name. A name is given with its leading space and trailing
// '=' (" xres="), is matched in lower case, and finds its first occurrence; the value runs to the
// next space. Inputs may be numbers, bracketed expressions or labels of the same section. Plug-ins
// made for values (constants, expressions, blank layers) go on the definition's parameter chain,
// which owns them. Constant, the value plug-in that holds one number, lives here too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/plugin.h"

struct Definition;

// The number at the start of the value ("%f" reading; "320abc" is 320, a non-number is 0), or
// fallback when the parameter is absent.
float lst_GetFloat(const Definition& definition, std::string_view name, float fallback);

// The value copied into a 256-character buffer shared by every call (at most 255 characters are
// kept); an absent parameter leaves the buffer as the last call left it, empty at first.
const char* lst_GetString(const Definition& definition, std::string_view name);

// The value, or nothing when the parameter is absent: for constructors that must tell.
std::optional<std::string> lst_FindString(const Definition& definition, std::string_view name);

// The parameter text from the value to its end ("1 2 3 ..."); an absent parameter is a build
// error "lst_Parse(): parameter<name> is compulsory".
const char* lst_Parse(const Definition& definition, std::string_view name);

// "[..." an expression, "+", "-" or a digit a Constant, anything else a label; absent: nullptr.
PlugIn* lst_GetInput(Definition& definition, std::string_view name);
// As lst_GetInput; absent: a Constant holding fallback.
PlugIn* lst_GetValue(Definition& definition, std::string_view name, float fallback);
// As lst_GetInput; absent: a blank Layer.
PlugIn* lst_GetStream(Definition& definition, std::string_view name);

// How a parameter was read, for whoever watches the reading (the check that keeps the table of
// names each type reads true): a plain number, a string, the rest of the text, an input of either
// kind, a value input, a stream input.
enum class lst_Read : uint8_t { Number, String, Rest, Input, Value, Stream };
using lst_Observer = void (*)(void* context, const Definition& definition, std::string_view name, lst_Read read);
// Installs a watcher told of every parameter read from now on (nullptr: none, the default). The
// readers' one module-wide setting; set it only around a build.
void lst_SetObserver(lst_Observer observer, void* context);

// The value plug-in that answers one number. Built from "constant(k=...)" (default 0) or made
// by the readers for numeric values and defaults.
class Constant : public Value {
 public:
  explicit Constant(Definition& built);
  explicit Constant(float value) : value_(value) {}

 protected:
  float AnswerValue() override { return value_; }

 private:
  float value_;
};
