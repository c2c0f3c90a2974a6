/*
 * Turns key parameters into key-down table codes and holds the choice rules that the key-driven
 * plug-ins share. key_Read and key_ReadEach run while a plug-in is built. key_CheckChoice
 * validates its num and type. key_Step, key_Wrap and key_Exchange run on each request, with
 * key_Wrap applied to what key_Step returns.
 */
#include "plugins/keys.h"

#include <string>

#include "core/numbers.h"
#include "platform/fatal.h"

int32_t key_Read(Definition& definition, std::string_view name) {
  // An absent parameter leaves the code at 0, which passes the range check below.
  int32_t code = 0;
  if (lst_FindString(definition, name)) {
    // Read through the shared string buffer, as every string parameter is.
    const char* text = lst_GetString(definition, name);
    // The code is the byte after the quote, read as unsigned; a lone "'" gives the terminating 0.
    if (text[0] == '\'') code = static_cast<unsigned char>(text[1]);
    else code = num_Trunc(lst_GetValue(definition, name, 0)->RequestValue());
  }
  if (code < 0 || code > 255) plg_RequestError("scan code out of range");
  return code;
}

int32_t key_Read(Definition& definition, const lst_Param& param) { return key_Read(definition, lst_Name(param)); }

std::vector<int32_t> key_ReadEach(Definition& definition, const lst_Param& numbered, int32_t count) {
  std::vector<int32_t> codes;
  codes.reserve(size_t(count));
  // Names run from 1 to count, so a count of 0 gives no codes.
  for (int32_t i = 1; i <= count; i++) codes.push_back(key_Read(definition, lst_Name(numbered, i)));
  return codes;
}

void key_CheckChoice(int32_t num, int32_t type) {
  if (num < 2) plg_RequestError("number of forked streams must be grater then 1");
  if (num > key_MaxChoices) plg_RequestError("number of forked streams must be at most 65536");
  if (type < key_IncDec || type > key_ByValue) plg_RequestError("unknown type");
}

int32_t key_Step(const key_Keys& keys, int32_t type, int32_t index) {
  switch (type) {
    case key_IncDec:
      if (scr_KeyDown(keys.dec)) index--;
      // Type 0 falls into type 2's test, so with dec and inc both down the index is unchanged (3
      // stays 3).
      [[fallthrough]];
    case key_Cycle:
      if (scr_KeyDown(keys.inc)) index++;
      return index;
    case key_OneEach:
      // Later keys overwrite earlier ones, and the result is not wrapped here.
      for (size_t i = 0; i < keys.each.size(); i++)
        if (scr_KeyDown(keys.each[i])) index = int32_t(i);
      return index;
    default:
      return index;
  }
}

int32_t key_Wrap(int32_t index, int32_t num) {
  // Only one step past either end is mapped: with num 4, -1 becomes 3 and 4 becomes 0.
  if (index < 0) index = num - 1;
  if (index >= num) index = 0;
  return index;
}

float key_Exchange(key_Board& board, float value) {
  // Storing comes before recalling, so recalling the slot just stored returns this value.
  if (int32_t store = scr_StoreSlot(); store >= 0) board[size_t(store)] = value;
  if (int32_t recall = scr_RecallSlot(); recall >= 0) return board[size_t(recall)];
  return value;
}
