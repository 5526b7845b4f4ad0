#include "ui/editor_handoff.h"

#include <string>
#include <vector>

#include "system/captured_file.h"
#include "system/files.h"
#include "system/child_door.h"

namespace kadrel {

namespace {

// The verifier's verdict; its output is captured and, unless it reports problems there, dropped.
bool editor_verified(const EditorHandOff& editor) {
  const ToolCommand command{editor.verifier, editor.verify_arguments};
  const auto exit = start_and_wait(command);
  if (!exit || !exit->succeeded()) return false;
  return !editor.verifier_silent_when_verified || exit->standard_output.empty();
}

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
    if (!still_same_file(file.path, file.status)) return HandOffResult::FilesChanged;

  if (!verified) return HandOffResult::ManualImport;

  std::vector<std::string> arguments = editor.open_arguments;
  for (const RenderedFile& file : files) arguments.push_back(file.path.string());
  return start_editor(editor, std::move(arguments)) ? HandOffResult::Accepted : HandOffResult::ManualImport;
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
  }
  return {std::string(MANUAL_IMPORT_MESSAGE), {}};
}

}  // namespace kadrel
