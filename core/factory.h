// The plug-in factory: plg_Get finds a label's definition in a section list and returns its
// plug-in. A '='-bound definition is built on its first use and shared by every later one; a
// ':'-bound definition (or one with no mark) builds a fresh plug-in for every use. The class comes
// from the type word, compared as a whole, case-sensitive word with the table of type words the
// program installs (the plug-ins register above the engine core). An unknown label or type, or a
// ':'-bound label whose construction refers back to itself, is a build error.
#pragma once

#include <span>
#include <string_view>

class PlugIn;
struct Definition;

using plg_Constructor = PlugIn* (*)(Definition& definition);

struct plg_Type {
  std::string_view word;
  plg_Constructor construct;  // nullptr: a type this engine does not build yet
};

// Installs the type words, in the order the factory tests them (not owned: the table must outlive
// its use). Until a table is installed every type word is unknown.
void plg_SetTypes(std::span<const plg_Type> types);
std::span<const plg_Type> plg_Types();

// Never returns none: failures end the process with a build error.
PlugIn* plg_Get(Definition* list, std::string_view label);
