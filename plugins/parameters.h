// The parameters of every plug-in type: the names a type reads (as scripts write them, lower case,
// without the leading space and the '=') and what each one takes. `tarnu check` warns about names a
// type never reads and values of the wrong kind from this table; a test keeps it true to what the
// plug-ins read, and one keeps docs/script.md true to it.
#pragma once

#include <span>
#include <string_view>

enum class reg_Kind : unsigned char {
  Number,   // a plain number ("320"); a label or an expression reads as 0
  Value,    // a number, a [bracketed expression] or the label of a value plug-in
  Stream,   // the label of a stream plug-in; absent: a blank drawing surface
  Input,    // a value or a stream, whichever the type finds there
  Picture,  // the name of a PNG picture in tarnu.dat
  Palette,  // the name of a palette in tarnu.dat: 768 bytes of 6-bit levels
  Entry,    // the name of another entry of tarnu.dat (a mesh, a scene, an animation)
  Text,     // text the type reads itself (the rest of the parameter list, a section's name)
  Key,      // a key: 'c (the key that types c) or a value giving its code, 0-255
};

// Numbered parameters (a fork's streams s1 ... sN) are written with %d for the number.
struct reg_Param {
  std::string_view name;
  reg_Kind kind;
  bool required = false;  // building the type stops without it
};

// The parameters of a type word; empty for a word that is no type.
std::span<const reg_Param> reg_ParamsOf(std::string_view word);

// Whether the type word makes a value plug-in (a number each request) rather than a stream.
bool reg_IsValueType(std::string_view word);

// A kind's word for messages: "a plain number", "a stream", ...
std::string_view reg_KindName(reg_Kind kind);
