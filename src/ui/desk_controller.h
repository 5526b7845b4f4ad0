#pragma once
// The desktop application from start-up to the closing of its window: keeps
// the user's choices, runs the pickers, starts each draft run on a worker
// thread behind a progress alert, keeps the result, and hands Review and
// the send button to the viewer and the editor hand-off.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "desk/system_texts.h"
#include "desk/toolkit.h"
#include "ui/run_desktop.h"  // runDesktop, defined in run_desktop.cpp
#include "run/run_types.h"
#include "system/child_registry.h"
#include "ui/send_dialog.h"

namespace kadrel::ui {

inline constexpr const char* START_STATUS = "Select a reference, your footage and an output folder.";
inline constexpr const char* REFERENCE_SELECTED = "Reference selected.";
inline constexpr const char* FOOTAGE_SELECTED = "Footage selected.";
inline constexpr const char* OUTPUT_SELECTED = "Output folder selected.";
// While a choice is missing, the status names the first one, in the rows' order.
inline constexpr const char* MISSING_REFERENCE = "Choose a style reference.";
inline constexpr auto MISSING_FOOTAGE_TEXT =
    constant_text([] { return "Choose " + footage_range_text() + " footage clips."; });
inline constexpr const char* MISSING_FOOTAGE = MISSING_FOOTAGE_TEXT.c_str();
inline constexpr const char* MISSING_OUTPUT = "Choose an output folder.";
inline constexpr std::string_view RUN_FINISHED = desk::systemText(desk::SystemText::RunFinished);
/// Follows RUN_FINISHED; "{folder}" is the run folder's name, "{time}" how long the run took.
inline constexpr const char* RUN_FOLDER_MADE = "Run folder {folder}, made in {time}.";
inline constexpr const char* RUN_CANCELLED_STATUS = "Run cancelled: {folder} was left unfinished, without Ready.txt.";
inline constexpr const char* RUN_CANCELLED_EARLY = "Run cancelled before it made a run folder.";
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
/// "{bytes}" and "{limit}" stand for the brief's size and its limit.
inline constexpr const char* BRIEF_TOO_LONG =
    "The brief is {bytes} bytes long and may be at most {limit} (a Thai letter takes three). Shorten it before "
    "making drafts.";
inline constexpr const char* NO_FOLDER = "Choose a folder.";
inline constexpr const char* NO_REFERENCE = "Choose a reference.";
inline constexpr const char* RENDER_WORKER_STOPPED = "Render worker stopped";
inline constexpr const char* PROGRESS_TITLE = "Kadrel   /   Making five cuts";
inline constexpr const char* PROGRESS_FIRST_TEXT = "Preparing the workspace\u2026";
inline constexpr const char* PROGRESS_BUTTON = "Cancel";
inline constexpr const char* CANCELLING = "Cancelling the run\u2026";
/// Shown once the last shot is encoded, while the drafts are joined and checked.
inline constexpr const char* JOINING = "Joining and checking the five drafts\u2026";
/// The progress bar's accessibility label.
inline constexpr const char* PROGRESS_NAME = "Shots encoded";
// Closing the window while a run works.
inline constexpr const char* CLOSE_DURING_RUN = "Stop the run and close Kadrel?";
inline constexpr const char* CLOSE_DURING_RUN_INFORMATIVE =
    "Every tool the run started is ended, and its folder is left unfinished, without Ready.txt.";
inline constexpr const char* KEEP_WORKING = "Keep working";
inline constexpr const char* STOP_AND_CLOSE = "Stop and close";
inline constexpr std::string_view NOT_MAIN_THREAD = desk::systemText(desk::SystemText::NotMainThread);

/// A draft run: the request, the sink for its stage messages and the group its
/// tools start in (which a cancel ends) in, the outcome or the user's message out.
using DraftRun = std::function<std::expected<RunOutcome, std::string>(RunRequest, ProgressSink&,
                                                                      const std::shared_ptr<ChildGroup>&)>;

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

/// How long something took, for people: "52 s", "3 min 5 s", "1 h 2 min".
std::string durationText(std::chrono::milliseconds elapsed);

}  // namespace kadrel::ui
