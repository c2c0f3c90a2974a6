/*
 * Implements the literal reader and the two named constants of the shared number rules.
 */
#include "core/numbers.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

float num_ReadLiteral(std::string_view text, size_t& at) {
  float value = 0;
  double divisor = 0;  // 0 before the first point, then the place of the next fraction digit
  for (; at < text.size() && (IsDigit(text[at]) || text[at] == '.'); at++) {
    char c = text[at];
    if (c == '.') {
      divisor = 10;
    } else if (divisor == 0) {
      value = value * 10 + float(c - '0');
    } else {
      // Fraction digits are divided in double, then rounded to float: "2.25" gives 2, then adds
      // 0.2, then 0.05.
      value += float((c - '0') / divisor);
      divisor *= 10;
    }
  }
  return value;
}

bool num_Constant(std::string_view word, float& value) {
  // exp(1) is computed in double and rounded to float when stored.
  if (word == "e") return value = float(std::exp(1.0)), true;
  if (word == "pi") return value = 3.1415927f, true;
  return false;
}
