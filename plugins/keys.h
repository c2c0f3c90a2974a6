// Key rules shared by the key-driven plug-ins (Fork, Key, Selector): reading key parameters,
// stepping a choice by keys, wrapping it and the slot boards. Key codes index the display layer's
// key-down table (0-255). A key parameter is "'c" (the code of the character c) or a value input
// asked once, when the plug-in is built, and truncated; a code outside 0-255 is the request error
// "scan code out of range". Space (32) is every key-driven plug-in's reset key.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/params.h"
#include "platform/display.h"

struct Definition;

inline constexpr int32_t key_Reset = 32;

// How a plug-in chooses one of its num streams or values.
enum key_Type : int32_t { key_IncDec = 0, key_OneEach = 1, key_Cycle = 2, key_ByValue = 3 };

// The keys of a choice: inc and dec (type 0), inc as the cycling key (type 2), one per choice
// (type 1). Absent keys are code 0, which no key has.
struct key_Keys {
  int32_t inc = 0;
  int32_t dec = 0;
  std::vector<int32_t> each;
};

// The most choices a fork or selector takes: each one is an input of its own.
inline constexpr int32_t key_MaxChoices = 65536;

int32_t key_Read(Definition& definition, std::string_view name);
int32_t key_Read(Definition& definition, const lst_Param& param);
// The keys of a numbered parameter ("k%d"): k1= ... kcount=, in that order.
std::vector<int32_t> key_ReadEach(Definition& definition, const lst_Param& numbered, int32_t count);

// The request errors of a plug-in choosing among num things by a type: fewer than 2 choices (or
// more than key_MaxChoices), then a type outside 0-3.
void key_CheckChoice(int32_t num, int32_t type);

// The index after this request's keys, for types 0-2: type 0 steps down on dec, then up on inc;
// type 1 takes the last choice whose key is down; type 2 steps up on the cycling key.
int32_t key_Step(const key_Keys& keys, int32_t type, int32_t index);

// One step into 0 .. num - 1: below 0 is the last choice, num or more the first.
int32_t key_Wrap(int32_t index, int32_t num);

// A board of slots that keeps a value per slot selector: the value goes into the store slot (when
// one is selected) and the recall slot's value comes back (or the value itself when none is).
using key_Board = std::array<float, scr_BoardSlots>;
float key_Exchange(key_Board& board, float value);
