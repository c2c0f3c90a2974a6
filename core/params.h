// Parameter readers: plug-in constructors read their settings from their definition's parameter
// text, " name=value name=value ...", by name. A name is given with its leading space and trailing
// '=' (" xres="), is matched in lower case, and finds its first occurrence; the value runs to the
// next space. Inputs may be numbers, bracketed expressions or labels of the same section. Plug-ins
// made for values (constants, expressions, blank layers) go on the definition's parameter chain,
// which owns them. Each plug-in class declares the parameters it reads as lst_Param rows, and reads
// them through the overloads that take a row. Constant, the value plug-in that holds one number,
// lives here too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/plugin.h"

struct Definition;

// What a parameter takes, for whoever checks a script before it is built.
enum lst_Kind : uint8_t {
  lst_Number,   // a plain number ("320"); a label or an expression reads as 0
  lst_Value,    // a number, a [bracketed expression] or the label of a value plug-in
  lst_Stream,   // the label of a stream plug-in; absent: a blank drawing surface
  lst_Input,    // a value or a stream, whichever the type finds there
  lst_Picture,  // the name of a PNG picture in tarnu.dat
  lst_Palette,  // the name of a palette in tarnu.dat: 768 bytes of 6-bit levels
  lst_Entry,    // the name of another entry of tarnu.dat (a mesh, a scene, an animation)
  lst_Text,     // text the type reads itself (the rest of the parameter list, a section's name)
  lst_Key,      // a key: 'c (the key that types c) or a value giving its code, 0-255
};

// One parameter a plug-in type reads: its name as scripts write it (lower case, without the
// leading space and the '='), what it takes, and whether building the type stops without it.
// Numbered parameters (a fork's streams s1 ... sN) are written with %d for the number.
struct lst_Param {
  std::string_view name;
  lst_Kind kind;
  bool required = false;
};

// The name as the readers look it up: " in=" for "in"; " s3=" for number 3 of "s%d".
std::string lst_Name(const lst_Param& param, int32_t number = 0);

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

// The readers above, for a parameter a type declares (numbered ones go through lst_Name).
float lst_GetFloat(const Definition& definition, const lst_Param& param, float fallback);
const char* lst_GetString(const Definition& definition, const lst_Param& param);
std::optional<std::string> lst_FindString(const Definition& definition, const lst_Param& param);
const char* lst_Parse(const Definition& definition, const lst_Param& param);
PlugIn* lst_GetValue(Definition& definition, const lst_Param& param, float fallback);
PlugIn* lst_GetStream(Definition& definition, const lst_Param& param);

// The value plug-in that answers one number. Built from "constant(k=...)" (default 0) or made
// by the readers for numeric values and defaults.
class Constant : public Value {
 public:
  explicit Constant(Definition& built);
  explicit Constant(float value) : value_(value) {}

  static constexpr lst_Param kK{"k", lst_Number};
  static constexpr lst_Param kParams[] = {kK};

 protected:
  float AnswerValue() override { return value_; }

 private:
  float value_;
};
