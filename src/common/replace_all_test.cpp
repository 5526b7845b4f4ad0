#include "common/replace_all.h"

#include <gtest/gtest.h>

namespace kadrel {
namespace {

TEST(ReplaceAll, EveryOccurrenceLeftToRightAndNeverTheReplacement) {
  struct Row {
    std::string_view text, from, to, expected;
  };
  const Row rows[] = {
      {"", "<", "\\u003c", ""},
      {"no marker", "<", "\\u003c", "no marker"},
      {"</script><b>", "<", "\\u003c", "\\u003c/script>\\u003cb>"},
      {"aaa", "aa", "b", "ba"},
      {"](Guide/a.jpg) ](Guide/b.mp4)", "](Guide/", "](../Guide/", "](../Guide/a.jpg) ](../Guide/b.mp4)"},
      {"xx", "x", "xx", "xxxx"},
      {"cut", "cut", "", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(replace_all(row.text, row.from, row.to), row.expected) << row.text;
}

TEST(FillPlaceholders, EachValueInTurn) {
  struct Row {
    std::string_view pattern;
    std::initializer_list<std::string> values;
    std::string_view expected;
  };
  const Row rows[] = {
      {"Expected {} x {} video", {"1080", "1350"}, "Expected 1080 x 1350 video"},
      {"Cannot decode {}", {"/a/{}.mp4"}, "Cannot decode /a/{}.mp4"},  // a value is never searched again
      {"{}{}", {"a", "b"}, "ab"},
      {"no placeholder", {"x"}, "no placeholder"},
      {"{} and {}", {"one"}, "one and {}"},
  };
  for (const Row& row : rows) EXPECT_EQ(fill_placeholders(row.pattern, row.values), row.expected) << row.pattern;
}

}  // namespace
}  // namespace kadrel
