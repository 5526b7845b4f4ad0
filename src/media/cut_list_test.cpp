#include "media/cut_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "system/files.h"
#include "system/os_error.h"
#include "common/parse_number.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::TempDir;

TEST(CutListTest, FormatsRowsWithFixedDecimals) {
  struct Row {
    CutRow row;
    const char* expected;
  };
  const Row rows[] = {
      // A three-shot draft: frames 0, 76 and 151 with 76, 75 and 68 frames, all from clip 1.
      {{0.0, 1, 9.036, 76 / 30.0}, "0.000000\t1\t9.036\t2.533333\n"},
      {{76 / 30.0, 1, 1.036, 75 / 30.0}, "2.533333\t1\t1.036\t2.500000\n"},
      {{151 / 30.0, 1, 5.218, 68 / 30.0}, "5.033333\t1\t5.218\t2.266667\n"},
      {{12.5, 24, 0.0005, 0.1}, "12.500000\t24\t0.001\t0.100000\n"},
      {{1234.0000006, 18446744073709551615u, 86399.9996, 1e-7}, "1234.000001\t18446744073709551615\t86400.000\t0.000000\n"},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(format_cut_row(rows[i].row), rows[i].expected) << "row " << i;
}

TEST(CutListTest, ReaderTable) {
  const std::string header = CUT_LIST_HEADER;
  const std::string row1 = "0.000000\t1\t9.036\t2.533333\n";
  const std::string row2 = "2.533333\t1\t1.036\t2.500000\n";
  const std::vector<CutRow> both = {{0.0, 1, 9.036, 2.533333}, {2.533333, 1, 1.036, 2.5}};
  struct Row {
    const char* name;
    std::optional<std::string> file;  // nullopt: no cuts.tsv at all
    std::vector<CutRow> rows;         // expected when `error` is empty
    std::string error;
  };
  const std::vector<Row> rows = {
      {"two rows", header + row1 + row2, both, ""},
      {"no final line feed", header + row1 + row2.substr(0, row2.size() - 1), both, ""},
      {"CRLF line ends", "timeline_s\tinput_id\tin_s\tduration_s\r\n0.000000\t1\t9.036\t2.533333\r\n"
                         "2.533333\t1\t1.036\t2.500000\r\n", both, ""},
      {"unsorted rows, 1e1 and a leading +", header + "1e1\t+7\t0\t0.5\n0\t3\t2\t1\n",
       {{10, 7, 0, 0.5}, {0, 3, 2, 1}}, ""},
      {"missing file", std::nullopt, {}, os_error_text(ENOENT)},
      {"not UTF-8", header + "0\t1\t0\t1\xff\n", {}, "stream did not contain valid UTF-8"},
      {"empty file", "", {}, "Unexpected cuts.tsv header"},
      {"a lone line feed", "\n", {}, "Unexpected cuts.tsv header"},
      {"header with an extra column", "timeline_s\tinput_id\tin_s\tduration_s\tnote\n" + row1, {},
       "Unexpected cuts.tsv header"},
      {"header with a byte-order mark", "\xef\xbb\xbf" + header + row1, {}, "Unexpected cuts.tsv header"},
      {"header only", header, {}, "No clips in cuts.tsv"},
      {"header only without its line feed", header.substr(0, header.size() - 1), {}, "No clips in cuts.tsv"},
      {"blank line between rows", header + row1 + "\n" + row2, {}, "Expected four fields in cuts.tsv"},
      {"three fields", header + "0\t1\t0\n", {}, "Expected four fields in cuts.tsv"},
      {"five fields", header + "0\t1\t0\t1\t\n", {}, "Expected four fields in cuts.tsv"},
      {"input_id 0", header + "0\t0\t0\t1\n", {}, "Invalid clip in cuts.tsv"},
      {"duration 0", header + "0\t1\t0\t0\n", {}, "Invalid clip in cuts.tsv"},
      {"negative in_s", header + "0\t1\t-0.5\t1\n", {}, "Invalid clip in cuts.tsv"},
      {"negative timeline_s", header + "-1\t1\t0\t1\n", {}, "Invalid clip in cuts.tsv"},
      {"inf duration", header + "0\t1\t0\tinf\n", {}, "Invalid clip in cuts.tsv"},
      {"nan in_s", header + "0\t1\tnan\t1\n", {}, "Invalid clip in cuts.tsv"},
      {"sum too large", header + "1e308\t1\t1e308\t1\n", {}, "Invalid clip in cuts.tsv"},
      {"input_id -1", header + "0\t-1\t0\t1\n", {}, INTEGER_INVALID},
      {"empty input_id", header + "0\t\t0\t1\n", {}, INTEGER_EMPTY},
      {"input_id 2^64", header + "0\t18446744073709551616\t0\t1\n", {}, INTEGER_TOO_LARGE},
      {"empty timeline_s", header + "\t1\t0\t1\n", {}, FLOAT_EMPTY},
      {"space around a number", header + "0\t1\t 0\t1\n", {}, FLOAT_INVALID},
      {"text duration", header + "0\t1\t0\tlong\n", {}, FLOAT_INVALID},
      // Fields are parsed in column order, so the first bad field names the error.
      {"bad timeline_s before bad input_id", header + "x\tx\t0\t1\n", {}, FLOAT_INVALID},
      {"bad row after a good one", header + row1 + "0\t1\t0\t0\n", {}, "Invalid clip in cuts.tsv"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    TempDir dir;
    if (row.file) {
      ASSERT_TRUE(write_new_file(dir / "cuts.tsv", *row.file)) << "row " << i;
    }
    const auto result = read_cut_list(dir.path());
    if (row.error.empty()) {
      ASSERT_TRUE(result.has_value()) << "row " << i << " (" << row.name << "): " << result.error();
      EXPECT_EQ(*result, row.rows) << "row " << i << " (" << row.name << ")";
    } else {
      ASSERT_FALSE(result.has_value()) << "row " << i << " (" << row.name << ")";
      EXPECT_EQ(result.error(), row.error) << "row " << i << " (" << row.name << ")";
    }
  }
}

TEST(CutListTest, WrittenRowsReadBack) {
  const std::vector<CutRow> rows = {{0, 1, 9.036, 2.533333}, {2.533333, 2, 1.036, 2.5}, {5.033333, 1, 5.218, 2.266667}};
  std::string text = CUT_LIST_HEADER;
  for (const CutRow& row : rows) text += format_cut_row(row);
  TempDir dir;
  ASSERT_TRUE(write_new_file(dir / CUT_LIST_FILE, text));
  const auto read = read_cut_list(dir.path());
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, rows);
}

}  // namespace
}  // namespace kadrel
