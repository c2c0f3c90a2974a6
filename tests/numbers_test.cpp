// The number rules both expression languages share: reading a literal digit by digit, the
// constants, truth, the remainder and the power.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/numbers.h"

namespace {

struct LiteralCase {
  std::string text;
  float value;
  size_t end;  // where reading stops
};

const LiteralCase kLiterals[] = {
    {"12", 12, 2},
    {"007", 7, 3},
    {"3.25", 3.25f, 4},
    {".5", 0.5f, 2},
    {".", 0, 1},
    {"1.2.3", 1.5f, 5},     // a further point starts the fraction at tenths again
    {"1.5.3", 1.8f, 5},
    {"0.1", 0.1f, 3},
    {"64.84", 64.840004f, 5},  // digit by digit: 64 + float(0.8) + float(0.04), not strtof's 64.8399963
    {"16777217", 16777216, 8},  // a float after every digit
    {"12abc", 12, 2},
    {"4-1", 4, 1},
    {std::string("1\0" "2", 3), 1, 1},  // a NUL ends it
    {"", 0, 0},
};

TEST(Numbers, ReadsALiteralDigitByDigit) {
  for (const LiteralCase& c : kLiterals) {
    size_t at = 0;
    EXPECT_EQ(num_ReadLiteral(c.text, at), c.value) << c.text;
    EXPECT_EQ(at, c.end) << c.text;
  }
  size_t at = 2;
  EXPECT_EQ(num_ReadLiteral("x=2.5;", at), 2.5f);  // from the position given
  EXPECT_EQ(at, 5u);
}

TEST(Numbers, KnowsTheConstantsByTheirExactNames) {
  float value = -1;
  EXPECT_TRUE(num_Constant("e", value));
  EXPECT_EQ(value, float(std::exp(1.0)));
  EXPECT_TRUE(num_Constant("pi", value));
  EXPECT_EQ(value, 3.1415927f);
  value = -1;
  for (const char* word : {"E", "Pi", "PI", "ee", "pie", ""}) EXPECT_FALSE(num_Constant(word, value)) << word;
  EXPECT_EQ(value, -1);
}

struct ArithmeticCase {
  float x, y;
  float remainder;
};

TEST(Numbers, RemainderTruncatesBothOperands) {
  const ArithmeticCase cases[] = {
      {7, 3, 1}, {-7, 3, -1}, {7, -3, 1}, {7.9f, 2.5f, 1}, {7.9f, 3.9f, 1},
      {7, 0, 0}, {7, 0.5f, 0}, {float(INT32_MIN), -1, 0}, {5, -1.5f, 0},
  };
  for (const ArithmeticCase& c : cases) EXPECT_EQ(num_Remainder(c.x, c.y), c.remainder) << c.x << " % " << c.y;
}

TEST(Numbers, PowerIsExpOfTheLogarithm) {
  EXPECT_EQ(num_Power(2, 0.5f), float(std::exp(0.5 * std::log(2.0))));
  EXPECT_EQ(num_Power(0, 2), 0);
  EXPECT_TRUE(std::isnan(num_Power(-2, 2)));  // no negative bases, even with an integer exponent
  EXPECT_TRUE(std::isnan(num_Power(0, 0)));
}

TEST(Numbers, TruthTruncatesTowardZero) {
  const std::pair<float, bool> cases[] = {{0, false}, {0.5f, false}, {-0.9f, false}, {1, true}, {-1, true},
                                          {1e20f, true}, {NAN, true}};
  for (auto [value, truth] : cases) EXPECT_EQ(num_IsTrue(value), truth) << value;
  EXPECT_EQ(num_Truth(true), 1.f);
  EXPECT_EQ(num_Truth(false), 0.f);
}

}  // namespace
