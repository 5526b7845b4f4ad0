#include "common/constant_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kadrel {
namespace {

inline constexpr auto BUILT = constant_text([] { return "Select 1\u2013" + decimal_digits(24) + " clips."; });
inline constexpr const char* BUILT_TEXT = BUILT.c_str();
static_assert(BUILT.view() == "Select 1\u201324 clips.");

TEST(ConstantText, DecimalDigits) {
  const struct {
    std::size_t number;
    const char* digits;
  } rows[] = {{0, "0"}, {7, "7"}, {10, "10"}, {24, "24"}, {1000, "1000"}, {4294967295u, "4294967295"}};
  for (const auto& row : rows) EXPECT_EQ(decimal_digits(row.number), row.digits) << row.number;
}

TEST(ConstantText, IsALiteralsBytesWithItsNul) {
  EXPECT_STREQ(BUILT_TEXT, "Select 1\u201324 clips.");
  EXPECT_EQ(std::strlen(BUILT_TEXT), BUILT.view().size());
  constexpr auto empty = constant_text([] { return std::string(); });
  EXPECT_STREQ(empty.c_str(), "");
}

}  // namespace
}  // namespace kadrel
