#include <gtest/gtest.h>

#include "sub/vbnum.h"

namespace brq {
namespace {

struct TextCase {
  const char* in;
  const char* out;
};

TEST(Val, ReadsTheLongestLeadingNumber) {
  const TextCase cases[] = {
      {"", " 0"},          {"abc", " 0"},      {"  12", " 12"},      {" -5", "-5"},     {"+3", " 3"},
      {"1.5", " 1.5"},     {".5", " .5"},      {"1..2", " 1"},       {"1.2.3", " 1.2"}, {"1,5", " 1"},
      {"1A", " 1"},        {"1 2 3", " 1"},    {"- 5", " 0"},        {"--5", " 0"},     {"+-1", " 0"},
      {"-", " 0"},         {"007", " 7"},      {"12.50", " 12.5"},   {"-0", " 0"},      {"-.05", "-.05"},
      {"1E2", " 1"},       {"1.5e-1", " 1.5"}, {"E5", " 0"},         {"\t7", " 0"},      {"5-", " 5"},
      {"+.5", " .5"},     {"0.000", " 0"},    {"123456789012345678901234567890.5", " 123456789012345678901234567890.5"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(StrNum(Val(QString::fromUtf8(c.in))), QString::fromUtf8(c.out)) << c.in;
}

TEST(Val, ComparesExactly) {
  EXPECT_GT(Val("10"), Val("9.99"));
  EXPECT_LT(Val("-1"), Val("0"));
  EXPECT_LT(Val("-10"), Val("-9"));
  EXPECT_EQ(Val("1.50"), Val("1.5"));
  EXPECT_EQ(Val("-0"), Val("0"));
  EXPECT_GT(Val("0.1"), Val("0.09"));
  EXPECT_LT(Val("0"), Val("0.001"));
}

TEST(RoundHalfUp, HalvesGoUpAlsoBelowZero) {
  struct Case {
    const char* in;
    int decimals;
    const char* out;
  } cases[] = {
      {"2.5", 0, " 3"},      {"-2.5", 0, "-2"},   {"-2.6", 0, "-3"},    {"1.26", 1, " 1.3"},   {"0.04", 1, " 0"},
      {"1.78", 0, " 2"},     {"2.43", 1, " 2.4"}, {"9.995", 2, " 10"},  {"-0.005", 2, " 0"},   {"-0.006", 2, "-.01"},
      {"0.05", 2, " .05"},   {"125", -1, " 130"}, {"1.5", 5, " 1.5"},   {"0.5", 0, " 1"},      {"-0.5", 0, " 0"},
      {"99.99", 1, " 100"},  {"0", 3, " 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(StrNum(RoundHalfUp(Val(c.in), c.decimals)), QString::fromUtf8(c.out)) << c.in;
}

TEST(FormatNumberPattern, KeepsOneDigitBeforeThePointAndAllIntegerDigits) {
  struct Case {
    const char* in;
    int decimals;
    const char* out;
  } cases[] = {
      {"5", 2, "5.00"},   {"0.5", 2, "0.50"},  {"0", 0, ""},         {"0", 2, "0.00"},      {"-5", 2, "-5.00"},
      {"12345", 2, "12345.00"}, {"7", 0, "7"}, {"-0.5", 1, "-0.5"},   {"1.005", 2, "1.01"},  {"-1.005", 2, "-1.01"},
      {"0.4", 0, ""},     {"-3", 0, "-3"},     {"1.0000", 4, "1.0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumberPattern(Val(c.in), c.decimals), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace
}  // namespace brq
