#pragma once
// kadrel --preview BRIEF OUTPUT_DIR REFERENCE FOOTAGE..., with the conventions of
// a Unix command: --help, --version, unknown options named, "--" ending the options.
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

/// --help's text, printed on standard output; its first line is USAGE.
inline constexpr const char* HELP =
    "Usage: kadrel --preview BRIEF OUTPUT_DIR REFERENCE FOOTAGE...\n"
    "   or: kadrel                  (the desktop window)\n"
    "Makes five short-video drafts, one each for Instagram, TikTok, Facebook,\n"
    "YouTube and X, from a brief, a style-reference video and 1-24 footage clips,\n"
    "and prints the new run folder.\n"
    "\n"
    "  --preview    make one run from the command line\n"
    "  --           end of the options: the brief and the paths may start with -\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "ffprobe and ffmpeg are looked for in fixed folders, then on PATH;\n"
    "KADREL_FFMPEG_DIR names the one folder to use instead.\n"
    "Exit status: 0 after a finished run, 1 after an error, 2 for an unknown\n"
    "option, 128 + N when signal N stopped the run. See kadrel(1).\n";
/// An unknown option's message: this, the option, "'", then a line with USAGE.
inline constexpr const char* UNKNOWN_OPTION = "kadrel: unrecognized option '";

/// The grammar's usage errors, as any other error, give 1; an unknown option gives 2.
inline constexpr int EXIT_ERROR = 1;
inline constexpr int EXIT_UNKNOWN_OPTION = 2;

/// What a command line asks for.
struct Command {
  enum class Kind { Run, Help, Version };
  Kind kind = Kind::Run;
  RunRequest request;  ///< Run only
};

/// A command line that cannot be followed: the message and the exit status.
struct UsageError {
  std::string message;
  int exit_status = EXIT_ERROR;
};

/// Reads the arguments after the program name (at least one). Every argument
/// before "--" that starts with "-" (other than "-" itself) is an option: the
/// first of --help/-h, --version or an unknown one decides; otherwise the first
/// argument must be --preview, and the rest (options left out) are the run's.
/// Checks only the grammar; counts, lengths and files are the run's concern.
std::expected<Command, UsageError> parse_command_line(std::span<const std::string> arguments);

/// The whole command-line face: parses, then prints the help or the version, or
/// runs and prints the run folder on standard output; every message goes to
/// standard error. Returns the exit code.
int run_command_line(std::span<const std::string> arguments);

}  // namespace kadrel
