#include "ui/editor_handoff.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/utf8.h"
#include "system/captured_file.h"
#include "system/child_door.h"
#include "system/desktop_entry.h"
#include "system/files.h"

namespace kadrel {

namespace {

constexpr std::string_view SHOTCUT_PACKAGE = "shotcut";
constexpr std::string_view SHOTCUT_WORD = "shotcut";

// A checking tool's verdict: exit 0 and, for a tool that lists what it finds wrong
// on its standard output, nothing there. Its output is captured and dropped.
bool tool_says_yes(const std::filesystem::path& program, std::vector<std::string> arguments,
                   bool silent_when_verified) {
  const ToolCommand command{program, std::move(arguments)};
  const auto exit = start_and_wait(command);
  if (!exit || !exit->succeeded()) return false;
  return !silent_when_verified || exit->standard_output.empty();
}

// dpkg lists each installed file whose contents no longer match the package, one per line.
std::function<bool()> package_verified(std::filesystem::path dpkg, std::string package) {
  return [dpkg = std::move(dpkg), package = std::move(package)] {
    return tool_says_yes(dpkg, {"--verify", package}, true);
  };
}

// The package that installed the file, as `dpkg-query -S FILE` names it in
// "package: /path" (the first, when several share the path); nothing outside every package.
std::optional<std::string> owning_package(const std::filesystem::path& dpkg_query, const std::filesystem::path& file) {
  const ToolCommand command{dpkg_query, {"-S", file.string()}};
  const auto exit = start_and_wait(command);
  if (!exit || !exit->succeeded()) return std::nullopt;
  std::string_view lines = exit->standard_output;
  while (!lines.empty()) {
    const std::size_t feed = lines.find('\n');
    const std::string_view line = lines.substr(0, feed);
    lines.remove_prefix(feed == std::string_view::npos ? lines.size() : feed + 1);
    const std::size_t colon = line.find(": ");
    // "diversion by …" lines say who moved a file aside, not who owns it.
    if (colon == std::string_view::npos || line.starts_with("diversion ")) continue;
    const std::string_view packages = line.substr(0, colon);
    const std::string_view first = packages.substr(0, packages.find(','));
    if (!first.empty()) return std::string(first);
  }
  return std::nullopt;
}

// A program no package vouches for: an executable regular file that none but its owner may change.
bool owner_only_executable(const std::filesystem::path& program) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(program, error);
  if (error || !std::filesystem::is_regular_file(status)) return false;
  using std::filesystem::perms;
  const perms bits = status.permissions();
  return (bits & perms::owner_exec) != perms::none && (bits & (perms::group_write | perms::others_write)) == perms::none;
}

bool names_shotcut(const TypeHandler& handler) {
  const auto has = [](std::string_view text) {
    return is_valid_utf8(text) && lowercase_full(text).contains(SHOTCUT_WORD);
  };
  return has(handler.id) || has(handler.entry.name);
}

// An editor found nowhere: never verified, so nothing is ever started.
EditorHandOff no_editor() { return {[] { return false; }, {}, {}, false, true}; }

// Starts the editor with the files through the one door for children, with the
// caller's standard streams and no other descriptor. A waited-for opener must exit
// with 0; a detached editor leads a session of its own and is reaped whenever it
// ends, so that it leaves no zombie.
bool start_editor(const EditorHandOff& editor, std::vector<std::string> arguments) {
  ToolCommand command{editor.opener, std::move(arguments)};
  command.input = ChildStream::inherited();
  command.output = ChildStream::inherited();
  command.error = ChildStream::inherited();
  if (editor.opener_detached) return start_detached(command).has_value();
  const auto exit = start_and_wait(command);
  return exit && exit->succeeded();
}

}  // namespace

EditorHandOff capcutOnMac(const std::filesystem::path& codesign, const std::filesystem::path& open,
                          const std::filesystem::path& app) {
  std::function<bool()> verify = [codesign, app] {
    return tool_says_yes(codesign, {"-v", std::string(CAPCUT_REQUIREMENT), app.string()}, false);
  };
  return {std::move(verify), open, {"-a", app.string()}, false, false};
}

EditorHandOff shotcutOnLinux(const LinuxEditorTools& tools) {
  const auto installed = status_follow(tools.shotcut);
  if (installed && installed->is_regular())
    return {package_verified(tools.dpkg, std::string(SHOTCUT_PACKAGE)), tools.shotcut, {}, true, true};

  // Elsewhere, the application the desktop opens MLT projects with, when it is Shotcut.
  const std::vector<std::filesystem::path> folders =
      tools.application_folders.empty() ? application_folders() : tools.application_folders;
  const auto handler = type_handler(MLT_PROJECT_TYPE, tools.gio, folders);
  if (!handler || !names_shotcut(*handler)) return no_editor();
  std::function<bool()> verify = [dpkg = tools.dpkg, dpkg_query = tools.dpkg_query, program = handler->program] {
    if (const std::optional<std::string> package = owning_package(dpkg_query, program))
      return package_verified(dpkg, *package)();
    return owner_only_executable(program);
  };
  // GLib's launcher starts the entry's program with the files and returns at once.
  return {std::move(verify), tools.gio, {"launch", handler->desktop_file.string()}, false, true};
}

EditorHandOff systemEditor() { return desk::THIS_SYSTEM == desk::System::Mac ? capcutOnMac() : shotcutOnLinux(); }

HandOffResult handOffToEditor(std::span<const RenderedFile> files, const EditorHandOff& editor) {
  // The editor check runs first and always, whatever the files look like.
  const bool verified = editor.verify && editor.verify();

  if (files.empty()) return HandOffResult::FilesChanged;
  const bool one_platform = editor.opens_projects && files.size() == 1;
  const bool project = one_platform && files.front().project.has_value();
  std::vector<std::string> arguments = editor.open_arguments;
  if (project) {
    const CapturedFile& mlt = *files.front().project;
    if (!still_same_file(mlt.path, mlt.status)) return HandOffResult::FilesChanged;
    arguments.push_back(mlt.path.string());
  } else {
    for (const RenderedFile& file : files) {
      if (!still_same_file(file.path, file.status)) return HandOffResult::FilesChanged;
      arguments.push_back(file.path.string());
    }
  }

  if (!verified) return HandOffResult::ManualImport;
  if (!start_editor(editor, std::move(arguments))) return HandOffResult::ManualImport;
  if (project) return HandOffResult::ProjectOpened;
  return one_platform ? HandOffResult::DraftOpened : HandOffResult::Accepted;
}

HandOffAlertText handOffAlertText(HandOffResult result, const std::filesystem::path& run_folder, desk::System system) {
  using desk::SystemText;
  switch (result) {
    case HandOffResult::FilesChanged:
      return {std::string(FILES_CHANGED_MESSAGE), std::string(FILES_CHANGED_INFORMATIVE)};
    case HandOffResult::ManualImport:
      return {std::string(MANUAL_IMPORT_MESSAGE),
              desk::withFolder(desk::systemText(SystemText::ManualImportInformative, system),
                               display_path(run_folder))};
    case HandOffResult::Accepted:
      return {std::string(desk::systemText(SystemText::AcceptedMessage, system)),
              std::string(desk::systemText(SystemText::AcceptedInformative, system))};
    case HandOffResult::ProjectOpened:
      return {std::string(desk::systemText(SystemText::ProjectOpenedMessage, system)),
              desk::withFolder(desk::systemText(SystemText::ProjectOpenedInformative, system),
                               display_path(run_folder))};
    case HandOffResult::DraftOpened:
      return {std::string(desk::systemText(SystemText::DraftOpenedMessage, system)),
              std::string(desk::systemText(SystemText::DraftOpenedInformative, system))};
  }
  return {std::string(MANUAL_IMPORT_MESSAGE), {}};
}

}  // namespace kadrel
