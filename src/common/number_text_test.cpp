#include "common/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kadrel {
namespace {

TEST(NumberText, Forms) {
  struct Row {
    double value;
    const char* ffmpeg;
    const char* record;
  };
  const Row rows[] = {
      {120.0, "120", "120.0"},
      {33.4, "33.4", "33.4"},
      {2.0, "2", "2.0"},
      {0.35, "0.35", "0.35"},
      {0.0, "0", "0.0"},
      {4.733333333333333, "4.733333333333333", "4.733333333333333"},
      {1e-5, "0.00001", "1e-5"},
      {0.0001, "0.0001", "0.0001"},
      {1.5e16, "15000000000000000", "1.5e16"},
      {1e15, "1000000000000000", "1000000000000000.0"},
      {-2.5, "-2.5", "-2.5"},
      {86400.0, "86400", "86400.0"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(ffmpeg_number(rows[i].value), rows[i].ffmpeg) << "row " << i;
    EXPECT_EQ(record_number(rows[i].value), rows[i].record) << "row " << i;
  }
}

TEST(NumberText, JsonFormHasAFractionAndNoExponent) {
  EXPECT_EQ(json_number(2.5), "2.5");
  EXPECT_EQ(json_number(0.0), "0.0");
  EXPECT_EQ(json_number(1e-5), "0.00001");
  EXPECT_EQ(json_number(1.5e16), "15000000000000000.0");
}

TEST(NumberText, NumberList) {
  EXPECT_EQ(number_list(std::vector<double>{}), "[]");
  EXPECT_EQ(number_list(std::vector<double>{0.0, 5.0, 7.25}), "[0.0, 5.0, 7.25]");
}

TEST(NumberText, FixedDecimalsRoundFromTheExactValue) {
  struct Row {
    double value;
    int decimals;
    const char* text;
  };
  const Row rows[] = {
      {2.533333333333333, 6, "2.533333"},
      {76.0 / 30.0, 6, "2.533333"},
      {68.0 / 30.0, 6, "2.266667"},
      {1.036, 3, "1.036"},
      {0.0, 6, "0.000000"},
      {2.675, 2, "2.67"},   // 2.675 is stored as 2.67499999…
      {0.125, 2, "0.12"},   // an exact half rounds to even
      {7.3, 3, "7.300"},
      {12.0, 0, "12"},
      {-1.5, 1, "-1.5"},
  };
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(fixed_decimals(rows[i].value, rows[i].decimals), rows[i].text) << "row " << i;
}

}  // namespace
}  // namespace kadrel
