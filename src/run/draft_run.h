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

/// Performs one draft run on the caller's thread: measures, plans, renders the
/// five drafts and writes the run folder. Returns the outcome or the user's message.
std::expected<RunOutcome, std::string> run_draft(RunRequest request, ProgressSink& sink,
                                                 const ToolRunner& tools = ToolRunner(),
                                                 const RunSchedule& schedule = machine_schedule());

}  // namespace kadrel
