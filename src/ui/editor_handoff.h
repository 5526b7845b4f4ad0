#pragma once
// The hand-off of finished drafts to a video editor: CapCut through macOS's
// `open` on a Mac, Shotcut on Linux. First the installed editor is verified (its
// code signature, or the package manager's check of its files), then every chosen
// file is re-checked against what the run captured, and only then are the files
// given to the editor. Shotcut gets one platform as its MLT project, which it
// opens as its timeline, and all five drafts into its playlist; where Shotcut is
// not Debian's package at /usr/bin/shotcut (a Flatpak, say), the desktop's own
// handler for MLT projects takes them through GIO.
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desk/system_texts.h"
#include "run/run_types.h"

namespace kadrel {

/// The answers the user can get: nothing sent, import by hand, or what the editor took.
enum class HandOffResult {
  FilesChanged,
  ManualImport,
  Accepted,       ///< the drafts went to the editor (Shotcut puts several into its playlist)
  ProjectOpened,  ///< one platform's MLT project went to the editor, which opens it as its timeline
  DraftOpened,    ///< one platform without a project: its draft went to the editor (Shotcut's Source player)
};

inline constexpr std::string_view FILES_CHANGED_MESSAGE = "A rendered file changed or moved";
inline constexpr std::string_view FILES_CHANGED_INFORMATIVE = "Nothing was sent. Render again to use this shortcut.";
inline constexpr std::string_view MANUAL_IMPORT_MESSAGE = "Import your MP4s manually";

/// The code-signing requirement CapCut must satisfy: Apple-issued chain, its
/// bundle identifier and its developer's team.
inline constexpr std::string_view CAPCUT_REQUIREMENT =
    "-R=anchor apple generic and identifier \"com.lemon.lvoverseas\" and certificate leaf[subject.OU] = "
    "\"22MMUN2RN5\"";

/// The MIME type of MLT projects, whose handler the desktop is asked for.
inline constexpr std::string_view MLT_PROJECT_TYPE = "application/vnd.mlt+xml";

/// The outside programs of a hand-off and what the editor takes.
struct EditorHandOff {
  /// Checks the installed editor through its own tools; true when it may be given files.
  std::function<bool()> verify;
  std::filesystem::path opener;                ///< receives the files after these arguments
  std::vector<std::string> open_arguments;
  bool opener_detached = false;                ///< started and left running, else waited for (exit 0)
  bool opens_projects = false;                 ///< one platform goes as its MLT project, not its draft
};

/// macOS: `codesign -v -R=… /Applications/CapCut.app`, then `open -a /Applications/CapCut.app FILES`, waited for.
EditorHandOff capcutOnMac(const std::filesystem::path& codesign = "/usr/bin/codesign",
                          const std::filesystem::path& open = "/usr/bin/open",
                          const std::filesystem::path& app = "/Applications/CapCut.app");

/// The programs the Linux hand-off asks, each where Debian puts it.
struct LinuxEditorTools {
  std::filesystem::path dpkg = "/usr/bin/dpkg";
  std::filesystem::path dpkg_query = "/usr/bin/dpkg-query";
  std::filesystem::path shotcut = "/usr/bin/shotcut";
  std::filesystem::path gio = "/usr/bin/gio";
  std::vector<std::filesystem::path> application_folders;  ///< where desktop entries are; the desktop's when empty
};

/// Linux: with Shotcut at `tools.shotcut`, `dpkg --verify shotcut` (exit 0, nothing
/// reported) and then Shotcut itself with the files, as a new, detached process.
/// Without it, the desktop's handler for MLT projects (`gio mime`), when that is
/// Shotcut: verified as the package that holds its program (`dpkg-query -S`, then
/// `dpkg --verify`), or, outside any package, as an executable file that only its
/// owner may change; then `gio launch ENTRY FILES`, waited for. An editor found
/// nowhere is never verified.
EditorHandOff shotcutOnLinux(const LinuxEditorTools& tools = {});

/// The editor of the system this program was built for.
EditorHandOff systemEditor();

/// Verifies the editor (always, first), then checks that every file it is to be
/// given is still at its recorded canonical path with the recorded type, device,
/// serial number, size and modification time, and only then hands all paths to
/// the editor in one call: one platform's project when the editor opens projects
/// and the run wrote one, else the drafts. FilesChanged for an empty selection or
/// any changed file, ManualImport when the editor is unverified or could not take
/// the files, else what it took. Never fails otherwise.
HandOffResult handOffToEditor(std::span<const RenderedFile> files, const EditorHandOff& editor = systemEditor());

/// The result alert's texts; the manual import and the opened project on Linux name the run folder.
struct HandOffAlertText {
  std::string message;
  std::string informative;
};
HandOffAlertText handOffAlertText(HandOffResult result, const std::filesystem::path& run_folder,
                                  desk::System system = desk::THIS_SYSTEM);

}  // namespace kadrel
