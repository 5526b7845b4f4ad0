#include "common/utf8.h"

#include <gtest/gtest.h>

#include "system/os_error.h"

namespace kadrel {
namespace {

TEST(Utf8, ValidationAndLossyDecoding) {
  struct Row {
    std::string bytes;
    bool valid;
    std::string decoded;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Row rows[] = {
      {"plain", true, "plain"},
      {"\xE0\xB8\x95\xE0\xB8\xB1\xE0\xB8\x94", true, "\xE0\xB8\x95\xE0\xB8\xB1\xE0\xB8\x94"},  // Thai
      {"a\xFF" "b", false, "a" + fffd + "b"},
      {"\xC0\xAF", false, fffd + fffd},                   // overlong
      {"\xED\xA0\x80", false, fffd + fffd + fffd},        // surrogate
      {"\xE2\x82", false, fffd},                          // truncated sequence is one replacement
      {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},  // past U+10FFFF
      {"\xF0\x9F\x8E\xAC", true, "\xF0\x9F\x8E\xAC"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(is_valid_utf8(rows[i].bytes), rows[i].valid) << "row " << i;
    EXPECT_EQ(decode_lossy(rows[i].bytes), rows[i].decoded) << "row " << i;
  }
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_unicode(" \t\n\u00A0\u3000 brief \u2003\r\n"), "brief");
  EXPECT_EQ(trim_unicode("\u200B x"), "\u200B x");  // zero width space is not White_Space
  EXPECT_EQ(trim_unicode(" \n\t "), "");
  EXPECT_EQ(trim_unicode_end("  a b  "), "  a b");
}

TEST(Utf8, FullLowerCasing) {
  EXPECT_EQ(lowercase_full("CAPTIONS Please"), "captions please");
  EXPECT_EQ(lowercase_full("\u0130"), "i\u0307");  // one letter becomes two: offsets move
  EXPECT_EQ(lowercase_full("\u0E44\u0E21\u0E48"), "\u0E44\u0E21\u0E48");
  EXPECT_EQ(lowercase_full("\u03A3\u039F\u03A3"), "\u03C3\u03BF\u03C2");
}

TEST(Utf8, LastScalars) {
  EXPECT_EQ(last_scalars("abc", 5), "abc");
  EXPECT_EQ(last_scalars("a\u00E9\u0E01", 2), "\u00E9\u0E01");
  EXPECT_EQ(last_scalars("", 3), "");
}

TEST(OsError, SystemMessageWithNumber) {
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(17), "File exists (os error 17)");
}

}  // namespace
}  // namespace kadrel
