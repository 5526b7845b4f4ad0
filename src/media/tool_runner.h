#pragma once
// FFmpeg's tools through the child door (system/child_door.h): finding ffprobe
// and ffmpeg, the arguments every run of them carries, and their failures
// turned into messages.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/child_door.h"
#include "system/child_registry.h"

namespace kadrel {

inline constexpr const char* FFMPEG_MISSING = "Install FFmpeg with Homebrew first (brew install ffmpeg).";

/// FFmpeg's names for its QuickTime/MPEG-4 demuxer, the one container family the
/// program reads (mov, mp4, m4v and their kin).
inline constexpr const char* QUICKTIME_FORMATS = "mov,mp4,m4a,3gp,3g2,mj2";

/// Appends "-format_whitelist" and QUICKTIME_FORMATS. Put before an input (ffmpeg:
/// right before its "-i"; ffprobe: anywhere before the path), they let FFmpeg open that
/// input only as QuickTime/MPEG-4: a playlist or concat list named .mp4 is
/// refused before it can make FFmpeg open any other file.
void append_quicktime_only(std::vector<std::string>& arguments);

/// Folders searched for the tools, in order. PATH is never consulted.
std::vector<std::filesystem::path> default_tool_folders();

/// Finds the tools in a fixed list of folders, afresh for every command.
/// Tests give it a folder of fake tools. With a group, every command it makes
/// starts its child in that group, so that a cancel of the group ends them.
class ToolRunner {
 public:
  explicit ToolRunner(std::vector<std::filesystem::path> folders = default_tool_folders(),
                      std::shared_ptr<ChildGroup> group = nullptr)
      : folders_(std::move(folders)), group_(std::move(group)) {}

  /// The first regular file (links followed) named `name` in the folders, with
  /// "-v error -protocol_whitelist file"; FFMPEG_MISSING when there is none.
  std::expected<ToolCommand, std::string> tool_command(std::string_view name) const;

  /// tool_command("ffmpeg") followed by "-nostdin -n".
  std::expected<ToolCommand, std::string> ffmpeg_command() const;

  const std::vector<std::filesystem::path>& folders() const { return folders_; }
  /// The group the commands' children start in; empty for none.
  const std::shared_ptr<ChildGroup>& group() const { return group_; }
  /// True once the group has been cancelled.
  bool cancelled() const { return group_ && group_->cancelled(); }

 private:
  std::vector<std::filesystem::path> folders_;
  std::shared_ptr<ChildGroup> group_;
};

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
