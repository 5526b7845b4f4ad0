#pragma once
// The three native file pickers of the desk window. Each runs modally, opens
// in the folder last chosen for its row (the output folder's first in the
// user's Videos folder) and returns the chosen paths, or nothing when the user
// cancels; the controller checks what comes back.
#include <filesystem>
#include <optional>
#include <vector>

#include "desk/toolkit.h"
#include "run/run_types.h"

namespace kadrel::ui {

// Each title names its row.
inline constexpr const char* REFERENCE_PROMPT = "Choose a style reference";
inline constexpr auto FOOTAGE_PROMPT_TEXT =
    constant_text([] { return "Choose " + footage_range_text() + " footage clips"; });
inline constexpr const char* FOOTAGE_PROMPT = FOOTAGE_PROMPT_TEXT.c_str();
inline constexpr const char* OUTPUT_PROMPT = "Choose an output folder";
inline constexpr const char* VIDEO_FILTER_NAME = "Video";
// The names under which each picker's folder is remembered.
inline constexpr const char* REFERENCE_PICKER = "reference";
inline constexpr const char* FOOTAGE_PICKER = "footage";
inline constexpr const char* OUTPUT_PICKER = "output";

/// One video file.
std::optional<std::filesystem::path> chooseReference(desk::Toolkit& toolkit);
/// Several video files, in the order the panel returns them (any count).
std::optional<std::vector<std::filesystem::path>> chooseFootage(desk::Toolkit& toolkit);
/// One folder.
std::optional<std::filesystem::path> chooseOutputFolder(desk::Toolkit& toolkit);

}  // namespace kadrel::ui
