#include "copy/brief_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kadrel {
namespace {

using Ids = std::vector<std::string>;

TEST(BriefReading, EqualMatchesGoToTheSmallerId) {
  const std::vector<StepKeywords> rows = {{"b", "clip"}, {"ab", "clip"}, {"a", "clip"}};
  EXPECT_EQ(read_brief(rows, "one clip").wanted, Ids{"a"});
  EXPECT_EQ(read_brief(rows, "no clip").unwanted, Ids{"a"});
}

TEST(BriefReading, RowsWithoutKeywordsReadNothing) {
  const std::vector<StepKeywords> rows = {{"empty", ""}, {"blank", "  \u3000 "}};
  const BriefReading reading = read_brief(rows, "anything at all");
  EXPECT_TRUE(reading.wanted.empty());
  EXPECT_TRUE(reading.unwanted.empty());
}

}  // namespace
}  // namespace kadrel
