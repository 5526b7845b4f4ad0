#include "media/tool_runner.h"

#include <algorithm>
#include <cstdlib>

#include "common/utf8.h"
#include "system/files.h"

namespace kadrel {
namespace {

// How much of a failed tool's standard error its message quotes, in characters.
constexpr std::size_t ERROR_TAIL = 650;

const char* const COMMON_ARGUMENTS[] = {"-v", "error", "-protocol_whitelist", "file"};

// FFmpeg 5.1 reports an output it could not finish (a full disk at the trailer)
// and still exits with 0; these lines mean the file it wrote is not whole.
constexpr std::string_view LOST_OUTPUT_LINES[] = {"Error writing trailer of ", "Error closing file "};

// What avformat prints when an input's probed format is not on the whitelist.
constexpr std::string_view FORMAT_REFUSED_TEXT = "Format not on whitelist";

bool lost_output(std::string_view standard_error) {
  for (std::string_view line : LOST_OUTPUT_LINES)
    if (standard_error.find(line) != std::string_view::npos) return true;
  return false;
}

}  // namespace

void append_quicktime_only(std::vector<std::string>& arguments) {
  arguments.push_back("-format_whitelist");
  arguments.push_back(QUICKTIME_FORMATS);
}

std::vector<std::filesystem::path> tool_folders(const char* ffmpeg_dir, const char* path) {
  if (ffmpeg_dir != nullptr && *ffmpeg_dir != '\0') return {ffmpeg_dir};
  // Debian installs FFmpeg in /usr/bin; the two Homebrew places come first.
  std::vector<std::filesystem::path> folders{"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"};
  std::string_view rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::filesystem::path folder(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.is_absolute() && std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  }
  return folders;
}

std::vector<std::filesystem::path> default_tool_folders() {
  return tool_folders(std::getenv(FFMPEG_DIR_VARIABLE), std::getenv("PATH"));
}

std::expected<ToolCommand, std::string> ToolRunner::tool_command(std::string_view name) const {
  for (const auto& folder : folders_) {
    const std::filesystem::path candidate = folder / name;
    auto status = status_follow(candidate);
    if (status && status->is_regular()) {
      ToolCommand command;
      command.program = candidate;
      command.arguments.assign(std::begin(COMMON_ARGUMENTS), std::end(COMMON_ARGUMENTS));
      command.group = group_;
      return command;
    }
  }
  return std::unexpected(FFMPEG_MISSING);
}

std::expected<ToolCommand, std::string> ToolRunner::ffmpeg_command() const {
  auto command = tool_command("ffmpeg");
  if (command) {
    command->arguments.push_back("-nostdin");
    command->arguments.push_back("-n");
  }
  return command;
}

std::optional<std::string> failure_message(const ToolCommand& command, const ToolExit& exit) {
  if (exit.succeeded() && !lost_output(exit.standard_error)) return std::nullopt;
  const std::string program = display_path(command.program);
  if (exit.standard_error.empty()) {
    if (!exit.exited_normally) return program + " was killed by signal " + std::to_string(exit.status);
    return program + " exited with status " + std::to_string(exit.status);
  }
  const std::string error_text = decode_lossy(exit.standard_error);
  return program + " failed: " + std::string(last_scalars(error_text, ERROR_TAIL));
}

bool format_refused(const ToolExit& exit) {
  return !exit.succeeded() && exit.standard_error.find(FORMAT_REFUSED_TEXT) != std::string::npos;
}

std::expected<std::string, std::string> run_tool(const ToolCommand& command) {
  auto ended = start_and_wait(command);
  if (!ended) return std::unexpected(ended.error());
  if (auto failed = failure_message(command, *ended)) return std::unexpected(std::move(*failed));
  return std::move(ended->standard_output);
}

std::expected<ToolExit, std::string> start_and_wait(const ToolRunner& tools, const ToolCommand& command,
                                                    const ToolFiles& files) {
  return reuse_or_start(tools.cache(), command, files,
                        [&](const ToolExit& exit) { return !failure_message(command, exit).has_value(); });
}

std::expected<std::string, std::string> run_tool(const ToolRunner& tools, const ToolCommand& command,
                                                 const ToolFiles& files) {
  auto ended = start_and_wait(tools, command, files);
  if (!ended) return std::unexpected(ended.error());
  if (auto failed = failure_message(command, *ended)) return std::unexpected(std::move(*failed));
  return std::move(ended->standard_output);
}

}  // namespace kadrel
