#include "ui/capcut_handoff.h"

#include <string>
#include <vector>

#include "common/files.h"
#include "media/tool_runner.h"

namespace kadrel {

namespace {

// codesign's verdict; its output is captured and dropped.
bool capcut_verified(const std::filesystem::path& codesign, const std::filesystem::path& app) {
  const ToolCommand command{codesign, {"-v", std::string(CAPCUT_REQUIREMENT), app.string()}};
  const auto exit = start_and_wait(command);
  return exit && exit->succeeded();
}

// Still the very file the run captured: same canonical path, not a link, and the
// same type, device, serial number, size and modification time.
bool unchanged(const RenderedFile& file) {
  const auto canonical = canonical_path(file.path);
  if (!canonical || !same_components(*canonical, file.path)) return false;
  const auto status = status_no_follow(file.path);
  // FileStatus holds exactly the compared fields.
  return status && status->is_regular() && *status == file.status;
}

// Runs the program with the caller's standard streams and waits for it. The
// child gets only 0, 1 and 2, whatever the toolkit or our parent left open.
bool run_inheriting_streams(const std::filesystem::path& program, std::vector<std::string> arguments) {
  ToolCommand command{program, std::move(arguments)};
  command.input = ChildStream::inherited();
  command.output = ChildStream::inherited();
  command.error = ChildStream::inherited();
  const auto exit = start_and_wait(command);
  return exit && exit->succeeded();
}

}  // namespace

HandOffResult handOffToCapCut(std::span<const RenderedFile> files, const std::filesystem::path& codesign,
                              const std::filesystem::path& open, const std::filesystem::path& app) {
  // The signature check runs first and always, whatever the files look like.
  const bool verified = capcut_verified(codesign, app);

  if (files.empty()) return HandOffResult::FilesChanged;
  for (const RenderedFile& file : files)
    if (!unchanged(file)) return HandOffResult::FilesChanged;

  if (!verified) return HandOffResult::ManualImport;

  std::vector<std::string> arguments{"-a", app.string()};
  for (const RenderedFile& file : files) arguments.push_back(file.path.string());
  return run_inheriting_streams(open, arguments) ? HandOffResult::Accepted : HandOffResult::ManualImport;
}

}  // namespace kadrel
