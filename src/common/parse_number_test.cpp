#include "common/parse_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kadrel {
namespace {

TEST(ParseDecimal, Table) {
  struct Row {
    const char* text;
    double value;  // NaN expected when the text is a NaN
    const char* error;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::string tiny_fraction = "0." + std::string(400, '0') + "1";
  const std::string tiny_fraction_e5 = tiny_fraction + "e5";
  const std::string huge_exponent = "0.001e" + std::string(20, '9');
  const Row rows[] = {
      {"12.5", 12.5, nullptr},       {"-0.25", -0.25, nullptr},   {"+3", 3, nullptr},
      {"1e1", 10, nullptr},          {"2.5E-1", 0.25, nullptr},   {".5", 0.5, nullptr},
      {"5.", 5, nullptr},            {"inf", inf, nullptr},       {"-Infinity", -inf, nullptr},
      {"NaN", NAN, nullptr},         {"1e400", inf, nullptr},     {"", 0, FLOAT_EMPTY},
      {" 1", 0, FLOAT_INVALID},      {"1 ", 0, FLOAT_INVALID},    {"1,5", 0, FLOAT_INVALID},
      {"abc", 0, FLOAT_INVALID},     {"+-1", 0, FLOAT_INVALID},   {"1e", 0, FLOAT_INVALID},
      {".", 0, FLOAT_INVALID},       {"0x10", 0, FLOAT_INVALID},  {"-", 0, FLOAT_INVALID},
      {"1e-400", 0, nullptr},        {"-1e400", -inf, nullptr},   {"2e-324", 0, nullptr},
      // Past the double range without an exponent, or with one that does not tell the size.
      {tiny_fraction.c_str(), 0, nullptr},
      {tiny_fraction_e5.c_str(), 0, nullptr},
      {huge_exponent.c_str(), inf, nullptr},
      // Exact rounding at the edges: ties to even, the largest and smallest doubles, long digits.
      {"0.1", 0.1, nullptr},
      {"9007199254740993", 9007199254740992.0, nullptr},
      {"9007199254740995", 9007199254740996.0, nullptr},
      {"1.7976931348623157e308", std::numeric_limits<double>::max(), nullptr},
      {"1.7976931348623159e308", inf, nullptr},
      {"2.2250738585072014e-308", std::numeric_limits<double>::min(), nullptr},
      {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min(), nullptr},
      {"0.30000000000000001665334536937734810635447502136230468750000000000000001", 0.30000000000000004, nullptr},
      {"33.333333333333333333333333333333333333", 33.333333333333336, nullptr},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    auto parsed = parse_decimal(rows[i].text);
    if (rows[i].error) {
      ASSERT_FALSE(parsed) << "row " << i;
      EXPECT_EQ(parsed.error(), rows[i].error) << "row " << i;
    } else {
      ASSERT_TRUE(parsed) << "row " << i << ": " << parsed.error();
      if (std::isnan(rows[i].value))
        EXPECT_TRUE(std::isnan(*parsed)) << "row " << i;
      else
        EXPECT_EQ(*parsed, rows[i].value) << "row " << i;
    }
  }
}

TEST(ParseUnsigned, Table) {
  struct Row {
    const char* text;
    std::uint64_t value;
    const char* error;
  };
  const Row rows[] = {
      {"1", 1, nullptr},
      {"+42", 42, nullptr},
      {"18446744073709551615", 18446744073709551615ull, nullptr},
      {"18446744073709551616", 0, INTEGER_TOO_LARGE},
      {"", 0, INTEGER_EMPTY},
      {"-1", 0, INTEGER_INVALID},
      {"+", 0, INTEGER_INVALID},
      {"1.0", 0, INTEGER_INVALID},
      {" 1", 0, INTEGER_INVALID},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    auto parsed = parse_unsigned(rows[i].text);
    if (rows[i].error) {
      ASSERT_FALSE(parsed) << "row " << i;
      EXPECT_EQ(parsed.error(), rows[i].error) << "row " << i;
    } else {
      ASSERT_TRUE(parsed) << "row " << i;
      EXPECT_EQ(*parsed, rows[i].value) << "row " << i;
    }
  }
}

}  // namespace
}  // namespace kadrel
