#include "media/cut_list.h"

#include <cmath>
#include <string_view>

#include "system/files.h"
#include "common/number_text.h"
#include "common/parse_number.h"
#include "common/utf8.h"

namespace kadrel {
namespace {

// Lines split at "\n" with one trailing "\r" removed; a final "\n" ends the last line
// rather than starting an empty one.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

std::expected<CutRow, std::string> parse_row(std::string_view line) {
  const std::vector<std::string_view> fields = split_fields(line);
  if (fields.size() != 4) return std::unexpected(CUT_LIST_BAD_FIELDS);
  CutRow row;
  auto timeline = parse_decimal(fields[0]);
  if (!timeline) return std::unexpected(timeline.error());
  auto input = parse_unsigned(fields[1]);
  if (!input) return std::unexpected(input.error());
  auto in = parse_decimal(fields[2]);
  if (!in) return std::unexpected(in.error());
  auto duration = parse_decimal(fields[3]);
  if (!duration) return std::unexpected(duration.error());
  row = {*timeline, *input, *in, *duration};
  // The finite sum also refuses NaN and infinity in any of the three times.
  const bool valid = row.timeline_s >= 0 && row.input_id >= 1 && row.in_s >= 0 && row.duration_s > 0 &&
                     std::isfinite(row.timeline_s + row.in_s + row.duration_s);
  if (!valid) return std::unexpected(CUT_LIST_BAD_CLIP);
  return row;
}

}  // namespace

std::string format_cut_row(const CutRow& row) {
  std::string text = fixed_decimals(row.timeline_s, 6);
  text += '\t';
  text += std::to_string(row.input_id);
  text += '\t';
  text += fixed_decimals(row.in_s, 3);
  text += '\t';
  text += fixed_decimals(row.duration_s, 6);
  text += '\n';
  return text;
}

std::expected<std::vector<CutRow>, std::string> read_cut_list(const std::filesystem::path& platform_folder) {
  auto text = read_whole_file(platform_folder / CUT_LIST_FILE);
  if (!text) return std::unexpected(text.error());
  if (!is_valid_utf8(*text)) return std::unexpected(CUT_LIST_NOT_UTF8);

  const std::vector<std::string_view> lines = split_lines(*text);
  std::string_view header = CUT_LIST_HEADER;
  header.remove_suffix(1);  // the constant carries its line feed
  if (lines.empty() || lines.front() != header) return std::unexpected(CUT_LIST_BAD_HEADER);

  std::vector<CutRow> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    auto row = parse_row(lines[i]);
    if (!row) return std::unexpected(row.error());
    rows.push_back(*row);
  }
  if (rows.empty()) return std::unexpected(CUT_LIST_EMPTY);
  return rows;
}

}  // namespace kadrel
