#pragma once
#include <expected>
#include <string>

#include "main/run_types.h"

namespace kadrel {

inline constexpr const char* REQUEST_REJECTED = "Enter a short brief and choose 1\u201324 footage files.";
inline constexpr const char* SAME_FILES = "Reference and footage must all be different files.";

/// Performs one draft run on the caller's thread: measures, plans, renders the
/// five drafts and writes the run folder. Returns the outcome or the user's message.
std::expected<RunOutcome, std::string> run_draft(RunRequest request, ProgressSink& sink);

}  // namespace kadrel
