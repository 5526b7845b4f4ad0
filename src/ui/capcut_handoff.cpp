#include "ui/capcut_handoff.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "desk/captured_file.h"
#include "media/tool_runner.h"

extern char** environ;

namespace kadrel {

namespace {

// The verifier's verdict; its output is captured and, unless it reports problems there, dropped.
bool editor_verified(const EditorHandOff& editor) {
  const ToolCommand command{editor.verifier, editor.verify_arguments};
  const auto exit = start_and_wait(command);
  if (!exit || !exit->succeeded()) return false;
  return !editor.verifier_silent_when_verified || exit->standard_output.empty();
}

// Starts the editor with the files. The child gets only 0, 1 and 2, whatever
// the toolkit or our parent left open. A waited-for opener must exit with 0; a
// detached editor is started in a session of its own, and a thread of ours
// reaps it whenever it ends, so that it outlives nothing and leaves no zombie.
bool start_editor(const EditorHandOff& editor, std::vector<std::string> arguments) {
  std::string name = editor.opener.string();
  std::vector<char*> argv{name.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (editor.opener_detached) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, name.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  auto wait_for = [pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return status;
  };
  if (editor.opener_detached) {
    std::thread([wait_for] { (void)wait_for(); }).detach();
    return true;
  }
  const int status = wait_for();
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

EditorHandOff capcutOnMac(const std::filesystem::path& codesign, const std::filesystem::path& open,
                          const std::filesystem::path& app) {
  return {codesign, {"-v", std::string(CAPCUT_REQUIREMENT), app.string()}, false, open, {"-a", app.string()}, false};
}

EditorHandOff shotcutOnLinux(const std::filesystem::path& dpkg, const std::filesystem::path& shotcut) {
  // dpkg lists each installed file whose contents no longer match the package, one per line.
  return {dpkg, {"--verify", "shotcut"}, true, shotcut, {}, true};
}

EditorHandOff systemEditor() { return desk::THIS_SYSTEM == desk::System::Mac ? capcutOnMac() : shotcutOnLinux(); }

HandOffResult handOffToEditor(std::span<const RenderedFile> files, const EditorHandOff& editor) {
  // The editor check runs first and always, whatever the files look like.
  const bool verified = editor_verified(editor);

  if (files.empty()) return HandOffResult::FilesChanged;
  for (const RenderedFile& file : files)
    if (!desk::still_same_file(file.path, file.status)) return HandOffResult::FilesChanged;

  if (!verified) return HandOffResult::ManualImport;

  std::vector<std::string> arguments = editor.open_arguments;
  for (const RenderedFile& file : files) arguments.push_back(file.path.string());
  return start_editor(editor, std::move(arguments)) ? HandOffResult::Accepted : HandOffResult::ManualImport;
}

HandOffAlertText handOffAlertText(HandOffResult result, const std::filesystem::path& run_folder, desk::System system) {
  using desk::PlatformText;
  switch (result) {
    case HandOffResult::FilesChanged:
      return {std::string(FILES_CHANGED_MESSAGE), std::string(FILES_CHANGED_INFORMATIVE)};
    case HandOffResult::ManualImport:
      return {std::string(MANUAL_IMPORT_MESSAGE),
              desk::withFolder(desk::platformText(PlatformText::ManualImportInformative, system),
                               display_path(run_folder))};
    case HandOffResult::Accepted:
      return {std::string(desk::platformText(PlatformText::AcceptedMessage, system)),
              std::string(desk::platformText(PlatformText::AcceptedInformative, system))};
  }
  return {std::string(MANUAL_IMPORT_MESSAGE), {}};
}

}  // namespace kadrel
