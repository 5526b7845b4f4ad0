#pragma once
// The one door to child processes: finding ffprobe and ffmpeg, starting any
// program without a shell with each standard stream captured, inherited, null
// or given, collecting what it prints and turning failures into messages.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kadrel {

// How a user of this system installs FFmpeg: with Homebrew on macOS, from the
// system's own packages on Debian and its kin.
#if defined(__APPLE__)
inline constexpr const char* FFMPEG_MISSING = "Install FFmpeg with Homebrew first (brew install ffmpeg).";
#else
inline constexpr const char* FFMPEG_MISSING = "Install FFmpeg first (sudo apt install ffmpeg).";
#endif
/// The environment variable naming the one folder the tools are taken from.
inline constexpr const char* FFMPEG_DIR_VARIABLE = "KADREL_FFMPEG_DIR";
inline constexpr const char* INPUT_NOT_CAPTURED = "A child's standard input cannot be captured";
inline constexpr const char* DETACHED_NOT_CAPTURED = "A detached child's streams cannot be captured";

/// FFmpeg's names for its QuickTime/MPEG-4 demuxer, the one container family the
/// program reads (mov, mp4, m4v and their kin).
inline constexpr const char* QUICKTIME_FORMATS = "mov,mp4,m4a,3gp,3g2,mj2";

/// Appends "-format_whitelist" and QUICKTIME_FORMATS. Put before an input (ffmpeg:
/// right before its "-i"; ffprobe: anywhere before the path), they let FFmpeg open that
/// input only as QuickTime/MPEG-4: a playlist or concat list named .mp4 is
/// refused before it can make FFmpeg open any other file.
void append_quicktime_only(std::vector<std::string>& arguments);

/// The folders searched for the tools, in order: `ffmpeg_dir` alone when it is
/// given and not empty; otherwise the fixed folders (Homebrew's two, then
/// /usr/bin) followed by the absolute folders of `path`, a PATH value (empty and
/// relative entries, which would search the current folder, are left out, and so
/// is a folder already listed). Either may be null.
std::vector<std::filesystem::path> tool_folders(const char* ffmpeg_dir, const char* path);

/// tool_folders of this process's KADREL_FFMPEG_DIR and PATH.
std::vector<std::filesystem::path> default_tool_folders();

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
};

/// How a child ended, with everything it printed.
struct ToolExit {
  bool exited_normally = false;  ///< false when killed by a signal
  int status = 0;                ///< exit status when exited_normally, else the signal number
  std::string standard_output;   ///< empty unless captured
  std::string standard_error;    ///< empty unless captured
  bool succeeded() const { return exited_normally && status == 0; }
};

/// Finds the tools in a list of folders (default_tool_folders), afresh for every
/// command. Tests give it a folder of fake tools.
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

/// Starts the command and waits for it, draining the captured streams at once.
/// Returns the system's error text when it cannot be started, INPUT_NOT_CAPTURED,
/// or STOPPING (child_registry.h) once the process has begun to stop.
std::expected<ToolExit, std::string> start_and_wait(const ToolCommand& command);

/// Starts the command and returns without waiting; the child is reaped in the
/// background when it ends, and a stop of this process leaves it running (it is
/// handed to the system, as an opened file is). No stream may be captured
/// (DETACHED_NOT_CAPTURED). Returns the system's error text when it cannot be
/// started, or STOPPING once the process has begun to stop.
std::expected<void, std::string> start_detached(const ToolCommand& command);

/// Nothing when the run succeeded (exit status 0 and no output lost), else the
/// message: "{program} failed: {last 650 characters of standard error}", or, when
/// standard error is empty, "{program} was killed by signal {n}" or
/// "{program} exited with status {n}".
std::optional<std::string> failure_message(const ToolCommand& command, const ToolExit& exit);

/// True when FFmpeg refused an input because its format is not on the whitelist
/// (append_quicktime_only).
bool format_refused(const ToolExit& exit);

/// Runs the command; its standard output when it succeeded, otherwise the
/// start_and_wait error or failure_message.
std::expected<std::string, std::string> run_tool(const ToolCommand& command);

}  // namespace kadrel
