#pragma once
// The fixed catalogue of CapCut, Premiere Pro and Shotcut guide steps, stored in
// the program as tab-separated text, and its parsed rows.
#include <string_view>
#include <vector>

namespace kadrel {

/// The editors' names as the catalogue's first field spells them.
inline constexpr std::string_view CAPCUT_EDITOR = "capcut";
inline constexpr std::string_view PREMIERE_EDITOR = "premiere";
inline constexpr std::string_view SHOTCUT_EDITOR = "shotcut";

/// The catalogue text: one step per line, six tab-separated fields
/// (editor, id, keywords, instruction, next, source), each line ended by a line feed.
extern const std::string_view GUIDE_TABLE;

/// One line of GUIDE_TABLE; every field is a view into the table, which lives for the whole run.
struct GuideStep {
  std::string_view editor;       ///< "capcut", "premiere" or "shotcut"
  std::string_view id;           ///< unique within its editor
  std::string_view keywords;     ///< lower-case match words separated by spaces
  std::string_view instruction;  ///< the instruction shown to the user
  std::string_view next;         ///< ids that follow, separated by ","; "-" for none
  std::string_view source;       ///< HTTPS address of the editor maker's article
};

/// The rows of that editor (exact comparison) in catalogue order; none for an unknown editor.
std::vector<GuideStep> load_guide_steps(std::string_view editor);

}  // namespace kadrel
