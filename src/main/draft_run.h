#pragma once
#include <expected>
#include <string>

#include "main/run_types.h"
#include "media/tool_runner.h"

namespace kadrel {

inline constexpr const char* REQUEST_REJECTED = "Enter a short brief and choose 1\u201324 footage files.";
inline constexpr const char* MEASURING = "Measuring reference cuts and footage scenes";
inline constexpr const char* PREPARING = "Preparing the five editorial briefs";
inline constexpr const char* NO_GUIDE = "No editing guide";
inline constexpr const char* NO_STEPS = "Missing guide steps";
inline constexpr const char* CLOCK_BEFORE_1970 = "second time provided was later than self";
inline constexpr const char* SAME_FILES = "Reference and footage must all be different files.";

/// Performs one draft run on the caller's thread: measures, plans, renders the
/// five drafts and writes the run folder. Returns the outcome or the user's message.
std::expected<RunOutcome, std::string> run_draft(RunRequest request, ProgressSink& sink,
                                                 const ToolRunner& tools = ToolRunner());

}  // namespace kadrel
