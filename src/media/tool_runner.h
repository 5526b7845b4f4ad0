#pragma once
// The one door to ffprobe and ffmpeg: finding them, starting them without a
// shell, collecting what they print and turning failures into messages.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kadrel {

inline constexpr const char* FFMPEG_MISSING = "Install FFmpeg with Homebrew first (brew install ffmpeg).";

/// Folders searched for the tools, in order. PATH is never consulted.
std::vector<std::filesystem::path> default_tool_folders();

/// A program with its arguments and optional redirections (borrowed open descriptors).
struct ToolCommand {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  int stdin_fd = -1;   ///< -1: the child's standard input is empty
  int stdout_fd = -1;  ///< -1: standard output is captured
};

/// How a child ended, with everything it printed.
struct ToolExit {
  bool exited_normally = false;  ///< false when killed by a signal
  int status = 0;                ///< exit status when exited_normally, else the signal number
  std::string standard_output;   ///< empty when redirected
  std::string standard_error;
  bool succeeded() const { return exited_normally && status == 0; }
};

/// Finds the tools in a fixed list of folders, afresh for every command.
/// Tests give it a folder of fake tools.
class ToolRunner {
 public:
  explicit ToolRunner(std::vector<std::filesystem::path> folders = default_tool_folders())
      : folders_(std::move(folders)) {}

  /// The first regular file (links followed) named `name` in the folders, with
  /// "-v error -protocol_whitelist file"; FFMPEG_MISSING when there is none.
  std::expected<ToolCommand, std::string> tool_command(std::string_view name) const;

  /// tool_command("ffmpeg") followed by "-nostdin -n".
  std::expected<ToolCommand, std::string> ffmpeg_command() const;

  const std::vector<std::filesystem::path>& folders() const { return folders_; }

 private:
  std::vector<std::filesystem::path> folders_;
};

/// Starts the command and waits for it, draining both pipes at once.
/// Returns the system's error text when it cannot be started.
std::expected<ToolExit, std::string> start_and_wait(const ToolCommand& command);

/// Runs the command; its standard output on exit status 0, otherwise
/// "{program} failed: {last 650 characters of standard error}".
std::expected<std::string, std::string> run_tool(const ToolCommand& command);

}  // namespace kadrel
