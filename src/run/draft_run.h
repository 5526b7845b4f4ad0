#pragma once
#include <cstddef>
#include <expected>
#include <string>

#include "run/run_types.h"
#include "media/tool_runner.h"

namespace kadrel {

inline constexpr auto REQUEST_REJECTED_TEXT =
    constant_text([] { return "Enter a short brief and choose " + footage_range_text() + " footage files."; });
inline constexpr const char* REQUEST_REJECTED = REQUEST_REJECTED_TEXT.c_str();
inline constexpr const char* MEASURING = "Measuring reference cuts and footage scenes";
inline constexpr const char* PREPARING = "Preparing the five editorial briefs";
inline constexpr const char* CLOCK_BEFORE_1970 = "second time provided was later than self";
inline constexpr const char* SAME_FILES = "Reference and footage must all be different files.";
inline constexpr const char* RUN_CANCELLED = "The run was cancelled.";
/// Starts the message about an output folder the run cannot write in, before its path.
inline constexpr const char* OUTPUT_FOLDER_PREFIX = "Output folder ";

/// How a run spreads its FFmpeg work over the machine.
struct RunSchedule {
  std::size_t measuring_workers = 1;  ///< inputs measured at once
  /// Shot encodes at once, shared by the shots of all five platforms; with
  /// `by_platform`, platform jobs at once instead.
  std::size_t rendering_workers = 1;
  /// Each platform job encodes its shots one after another: the earlier fixed
  /// schedule, kept so that the benchmark can compare against it.
  bool by_platform = false;
};

/// The schedule sized to the processors this process may use.
RunSchedule machine_schedule();

/// The earlier fixed schedule: three inputs measured at once, then two platform
/// jobs at once, each encoding its shots one after another.
RunSchedule by_platform_schedule();

/// Nothing when the folder is one a run can write its run folder in (an existing
/// folder this process may create files in); else the message, which names it:
/// "Output folder /media/usb/Drafts: Read-only file system (os error 30)".
std::expected<void, std::string> check_output_folder(const std::filesystem::path& folder);

/// Performs one draft run on the caller's thread: checks the output folder,
/// measures, plans, renders the five drafts and writes the run folder. Returns
/// the outcome or the user's message. When the tools' group is cancelled, the
/// run stops as soon as it can, leaves the run folder without Ready.txt and
/// returns RUN_CANCELLED; a cancel that comes once Ready.txt is due is too late
/// and the run finishes.
std::expected<RunOutcome, std::string> run_draft(RunRequest request, ProgressSink& sink,
                                                 const ToolRunner& tools = ToolRunner(),
                                                 const RunSchedule& schedule = machine_schedule());

}  // namespace kadrel
