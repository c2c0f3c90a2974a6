// The plug-in types of the script language: one row per type word, in the order the factory tests
// them. A row names the word, the class it builds, the parameters that class declares next to
// itself (and reads by them) and what a checker must know of the type. The factory gets its table
// from here (plg_SetTypes(reg_Types())), and so do tarnu check and the tests that hold the
// parameters against what the plug-ins read and against docs/script.md. A new type is one class
// and one row; no type word is written anywhere else.
#pragma once

#include <span>
#include <string_view>

#include "core/factory.h"
#include "core/params.h"

struct reg_Type {
  std::string_view word;
  plg_Constructor construct;
  std::span<const lst_Param> params;  // the class's kParams
  bool value = false;                 // a value plug-in (numbers); the others are streams (pictures)
  bool shows = false;                 // shows a scene's frames: what a section's output should be
  // The name of the parameter naming a picture script whose float variables are parameters of the
  // type too; empty: none.
  std::string_view script{};
  // The name of the parameter that says how many of the numbered ones (s1 ... sN) are read.
  std::string_view count{};
};

// Every type word and its constructor, in the order the factory tests them.
std::span<const plg_Type> reg_Types();

// The rows, in the same order.
std::span<const reg_Type> reg_Rows();

// The row of a type word; null for a word that is no type.
const reg_Type* reg_Find(std::string_view word);

// The parameters of a type word; empty for a word that is no type.
std::span<const lst_Param> reg_ParamsOf(std::string_view word);

// The type that shows a scene's frames: what a section's output should be.
const reg_Type& reg_Root();
