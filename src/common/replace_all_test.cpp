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

}  // namespace
}  // namespace kadrel
