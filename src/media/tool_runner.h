#pragma once
// FFmpeg's tools through the child door (system/child_door.h): finding ffprobe
// and ffmpeg, the arguments every run of them carries, their failures turned
// into messages, and runs answered from the cache of finished work.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/tool_reuse.h"
#include "system/child_door.h"
#include "system/child_registry.h"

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

/// Finds the tools in a list of folders (default_tool_folders), afresh for every
/// command, and holds the cache of finished work their runs may be answered from,
/// if any. Tests give it a folder of fake tools. With a group, every command it
/// makes starts its child in that group, so that a cancel of the group ends them.
class ToolRunner {
 public:
  explicit ToolRunner(std::vector<std::filesystem::path> folders = default_tool_folders(),
                      std::shared_ptr<WorkCache> cache = nullptr, std::shared_ptr<ChildGroup> group = nullptr)
      : folders_(std::move(folders)), cache_(std::move(cache)), group_(std::move(group)) {}

  /// The tools without a cache, their children started in `group`.
  ToolRunner(std::vector<std::filesystem::path> folders, std::shared_ptr<ChildGroup> group)
      : ToolRunner(std::move(folders), std::shared_ptr<WorkCache>(), std::move(group)) {}

  /// The same tools and cache, their children started in `group`.
  ToolRunner in_group(std::shared_ptr<ChildGroup> group) const { return ToolRunner(folders_, cache_, std::move(group)); }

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

  /// The cache of finished work; null when runs are never reused.
  WorkCache* cache() const { return cache_.get(); }

 private:
  std::vector<std::filesystem::path> folders_;
  std::shared_ptr<WorkCache> cache_;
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

/// start_and_wait(command), or the same run's outcome from the runner's cache of
/// finished work when it holds one for `command` on `files` (cache/tool_reuse.h);
/// runs that failure_message finds nothing wrong with are kept.
std::expected<ToolExit, std::string> start_and_wait(const ToolRunner& tools, const ToolCommand& command,
                                                    const ToolFiles& files);

/// run_tool(command), answered from the runner's cache the same way.
std::expected<std::string, std::string> run_tool(const ToolRunner& tools, const ToolCommand& command,
                                                 const ToolFiles& files);

}  // namespace kadrel
