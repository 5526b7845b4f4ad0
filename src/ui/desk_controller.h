#pragma once
// The desktop application from start-up to the closing of its window: keeps
// the user's choices, runs the pickers, starts each draft run on a worker
// thread behind a progress alert, keeps the result, and hands Review and
// the send button to the viewer and the editor hand-off.
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "desk/system_texts.h"
#include "desk/toolkit.h"
#include "ui/run_desktop.h"  // runDesktop, defined in run_desktop.cpp
#include "run/run_types.h"
#include "ui/send_dialog.h"

namespace kadrel::ui {

inline constexpr const char* START_STATUS = "Select a reference, your footage and an output folder.";
inline constexpr const char* REFERENCE_SELECTED = "Reference selected.";
inline constexpr const char* FOOTAGE_SELECTED = "Footage selected.";
inline constexpr const char* OUTPUT_SELECTED = "Output folder selected.";
inline constexpr std::string_view RUN_FINISHED = desk::systemText(desk::SystemText::RunFinished);
inline constexpr const char* TRY_AGAIN = "Ready to try again.";
inline constexpr const char* ERROR_TITLE = "Kadrel";
inline constexpr const char* ERROR_BUTTON = "Back";
inline constexpr const char* OPEN_FAILED_TITLE = "Could not open Kadrel";
inline constexpr const char* OPEN_FAILED_BUTTON = "Quit";
/// Why the window could not open when the module found no display.
inline constexpr const char* NO_DISPLAY = "no display";
inline constexpr auto WRONG_CLIP_COUNT_TEXT =
    constant_text([] { return "Select " + footage_range_text() + " clips."; });
inline constexpr const char* WRONG_CLIP_COUNT = WRONG_CLIP_COUNT_TEXT.c_str();
inline constexpr const char* NO_BRIEF = "Enter a short brief before making drafts.";
inline constexpr const char* NO_FOLDER = "Choose a folder.";
inline constexpr const char* NO_REFERENCE = "Choose a reference.";
inline constexpr const char* RENDER_WORKER_STOPPED = "Render worker stopped";
inline constexpr const char* PROGRESS_TITLE = "Kadrel   /   Making five cuts";
inline constexpr const char* PROGRESS_FIRST_TEXT = "Preparing the workspace\u2026";
inline constexpr const char* PROGRESS_BUTTON = "Working\u2026";
inline constexpr std::string_view NOT_MAIN_THREAD = desk::systemText(desk::SystemText::NotMainThread);

/// A draft run: the request and the sink for its stage messages in, the outcome or the user's message out.
using DraftRun = std::function<std::expected<RunOutcome, std::string>(RunRequest, ProgressSink&)>;

/// What the controller calls outside the window.
struct DeskServices {
  DraftRun run;
  HandOff hand_off;
};

/// The whole desktop application on the given toolkit; returns when the
/// window has closed, or, after an alert that says so, the message when the
/// window could not be built. Stops the program when called off the main thread.
std::expected<void, std::string> runDesk(desk::Toolkit& toolkit, const DeskServices& services);

/// The row label of a path: its final component as text (U+FFFD for bytes
/// that are not UTF-8), empty when it has none.
std::string finalComponentName(const std::filesystem::path& path);

/// The footage row's label: empty, the first clip's name, or "n clips · name".
std::string footageLabel(const std::vector<std::filesystem::path>& footage);

}  // namespace kadrel::ui
