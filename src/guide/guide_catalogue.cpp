#include "guide/guide_catalogue.h"

#include <array>
#include <cstddef>

#include "common/embedded.h"

// The bytes of assets/guide/guide_table.tsv, built in by kadrel_embed.
KADREL_EMBEDDED(kadrel_guide_table);

namespace kadrel {

const std::string_view GUIDE_TABLE = embedded_bytes(kadrel_guide_table, kadrel_guide_table_size);

namespace {

constexpr std::size_t FIELD_COUNT = 6;

GuideStep parse_line(std::string_view line) {
  std::array<std::string_view, FIELD_COUNT> fields{};
  std::size_t field = 0;
  while (field < FIELD_COUNT) {
    const std::size_t tab = line.find('\t');
    fields[field++] = line.substr(0, tab);
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  return {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
}

}  // namespace

std::vector<GuideStep> load_guide_steps(std::string_view editor) {
  std::vector<GuideStep> rows;
  std::string_view rest = GUIDE_TABLE;
  while (!rest.empty()) {
    const std::size_t feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    GuideStep row = parse_line(line);
    if (row.editor == editor) rows.push_back(row);
  }
  return rows;
}

}  // namespace kadrel
