#pragma once
// The three native file pickers of the desk window. Each runs modally and
// returns the chosen paths, or nothing when the user cancels; the controller
// relies on the panel for the kind of file.
#include <filesystem>
#include <optional>
#include <vector>

#include "desk/toolkit.h"
#include "run/run_types.h"

namespace kadrel::ui {

inline constexpr const char* REFERENCE_PROMPT = "Choose a style reference";
inline constexpr auto FOOTAGE_PROMPT_TEXT =
    constant_text([] { return "Select " + footage_range_text() + " original clips"; });
inline constexpr const char* FOOTAGE_PROMPT = FOOTAGE_PROMPT_TEXT.c_str();
inline constexpr const char* OUTPUT_PROMPT = "Choose a project folder";
inline constexpr const char* VIDEO_FILTER_NAME = "Video";

/// One video file.
std::optional<std::filesystem::path> chooseReference(desk::Toolkit& toolkit);
/// Several video files, in the order the panel returns them (any count).
std::optional<std::vector<std::filesystem::path>> chooseFootage(desk::Toolkit& toolkit);
/// One folder.
std::optional<std::filesystem::path> chooseOutputFolder(desk::Toolkit& toolkit);

}  // namespace kadrel::ui
