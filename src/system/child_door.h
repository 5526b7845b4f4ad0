#pragma once
// The one door to child processes: any program started without a shell, each
// standard stream captured, inherited, null or given, what it prints collected,
// and every child recorded for a stop (child_registry.h) until it is waited for.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kadrel {

class ChildGroup;

inline constexpr const char* INPUT_NOT_CAPTURED = "A child's standard input cannot be captured";
inline constexpr const char* DETACHED_NOT_CAPTURED = "A detached child's streams cannot be captured";

/// Where one of a child's standard streams goes.
struct ChildStream {
  enum class Mode {
    Captured,    ///< into memory through a pipe (output and error only)
    Inherited,   ///< this process's own descriptor of the same number
    Null,        ///< /dev/null: reading gives end of file at once, writes vanish
    Descriptor,  ///< a given open descriptor, borrowed until the child has started
  };
  Mode mode = Mode::Captured;
  int descriptor = -1;  ///< Descriptor mode only

  static ChildStream captured() { return {Mode::Captured, -1}; }
  static ChildStream inherited() { return {Mode::Inherited, -1}; }
  static ChildStream null() { return {Mode::Null, -1}; }
  static ChildStream given(int descriptor) { return {Mode::Descriptor, descriptor}; }
};

/// A program with its arguments and where each of its standard streams goes.
/// Arguments are passed as they are, never through a shell.
struct ToolCommand {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  ChildStream input = ChildStream::null();
  ChildStream output = ChildStream::captured();
  ChildStream error = ChildStream::captured();
  int stdin_fd = -1;   ///< >= 0: shorthand for input = ChildStream::given(stdin_fd)
  int stdout_fd = -1;  ///< >= 0: shorthand for output = ChildStream::given(stdout_fd)
  /// The piece of work the child belongs to, which a cancel can cut short
  /// (child_registry.h); empty for a child of the process alone.
  std::shared_ptr<ChildGroup> group;
};

/// How a child ended, with everything it printed.
struct ToolExit {
  bool exited_normally = false;  ///< false when killed by a signal
  int status = 0;                ///< exit status when exited_normally, else the signal number
  std::string standard_output;   ///< empty unless captured
  std::string standard_error;    ///< empty unless captured
  bool succeeded() const { return exited_normally && status == 0; }
};

/// Starts the command and waits for it, draining the captured streams at once.
/// Returns the system's error text when it cannot be started, INPUT_NOT_CAPTURED,
/// STOPPING (child_registry.h) once the process has begun to stop, or CANCELLED
/// once the command's group has been cancelled.
std::expected<ToolExit, std::string> start_and_wait(const ToolCommand& command);

/// Starts the command and returns without waiting; the child is reaped in the
/// background when it ends, and a stop of this process leaves it running (it is
/// handed to the system, as an opened file is). No stream may be captured
/// (DETACHED_NOT_CAPTURED). Returns the system's error text when it cannot be
/// started, or STOPPING once the process has begun to stop.
std::expected<void, std::string> start_detached(const ToolCommand& command);

}  // namespace kadrel
