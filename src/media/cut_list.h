#pragma once
// cuts.tsv: one row per shot of a joined draft. The writer's field text and the reader.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace kadrel {

inline constexpr const char* CUT_LIST_HEADER = "timeline_s\tinput_id\tin_s\tduration_s\n";
inline constexpr const char* CUT_LIST_FILE = "cuts.tsv";

inline constexpr const char* CUT_LIST_NOT_UTF8 = "stream did not contain valid UTF-8";
inline constexpr const char* CUT_LIST_BAD_HEADER = "Unexpected cuts.tsv header";
inline constexpr const char* CUT_LIST_BAD_FIELDS = "Expected four fields in cuts.tsv";
inline constexpr const char* CUT_LIST_BAD_CLIP = "Invalid clip in cuts.tsv";
inline constexpr const char* CUT_LIST_EMPTY = "No clips in cuts.tsv";

/// One shot of a draft as the cut list records it.
struct CutRow {
  double timeline_s = 0;        ///< start frame / 30
  std::uint64_t input_id = 0;   ///< footage clip numbered from 1
  double in_s = 0;              ///< in-point in that clip
  double duration_s = 0;        ///< frame count / 30
  bool operator==(const CutRow&) const = default;
};

/// The row's four fields (6, integer, 3 and 6 decimals) joined by tabs, then "\n".
std::string format_cut_row(const CutRow& row);

/// Reads `<platform_folder>/cuts.tsv` ("\r\n" line ends read like "\n"); the first
/// problem's message on failure: the system's text, one of the CUT_LIST_ messages
/// or the number parser's text.
std::expected<std::vector<CutRow>, std::string> read_cut_list(const std::filesystem::path& platform_folder);

}  // namespace kadrel
