#pragma once
// kadrel --preview BRIEF OUTPUT_DIR REFERENCE FOOTAGE...
#include <expected>
#include <span>
#include <string>

#include "run/run_types.h"

namespace kadrel {

inline constexpr const char* USAGE = "Usage: kadrel --preview BRIEF OUTPUT_DIR REFERENCE FOOTAGE...";
/// What a build without the desktop window says when run without arguments.
inline constexpr const char* NO_DESKTOP =
    "This build of Kadrel has no desktop window; usage: kadrel --preview BRIEF OUTPUT_DIR REFERENCE FOOTAGE...";
inline constexpr const char* MISSING_BRIEF = "Missing brief";
inline constexpr const char* INVALID_BRIEF = "Invalid brief";
inline constexpr const char* MISSING_FOLDER = "Missing folder";
inline constexpr const char* MISSING_REFERENCE = "Missing reference";

/// Builds the request from the arguments after the program name (at least one).
/// Checks only the grammar; counts, lengths and files are the run's concern.
std::expected<RunRequest, std::string> parse_command_line(std::span<const std::string> arguments);

/// The whole command-line face: parses, runs, prints the run folder on standard
/// output or the message on standard error. Returns the exit code.
int run_command_line(std::span<const std::string> arguments);

}  // namespace kadrel
