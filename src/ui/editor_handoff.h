#pragma once
// The hand-off of finished drafts to a video editor: CapCut through macOS's
// `open` on a Mac, Shotcut (Debian's package) on Linux. First the installed
// editor is verified (its code signature, or the package manager's check of
// its files), then every chosen draft is re-checked against what the run
// captured, and only then are the files given to the editor.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desk/system_texts.h"
#include "run/run_types.h"

namespace kadrel {

/// The three answers the user can get.
enum class HandOffResult { FilesChanged, ManualImport, Accepted };

inline constexpr std::string_view FILES_CHANGED_MESSAGE = "A rendered file changed or moved";
inline constexpr std::string_view FILES_CHANGED_INFORMATIVE = "Nothing was sent. Render again to use this shortcut.";
inline constexpr std::string_view MANUAL_IMPORT_MESSAGE = "Import your MP4s manually";

/// The code-signing requirement CapCut must satisfy: Apple-issued chain, its
/// bundle identifier and its developer's team.
inline constexpr std::string_view CAPCUT_REQUIREMENT =
    "-R=anchor apple generic and identifier \"com.lemon.lvoverseas\" and certificate leaf[subject.OU] = "
    "\"22MMUN2RN5\"";

/// The outside programs of a hand-off, each at a fixed path.
struct EditorHandOff {
  std::filesystem::path verifier;              ///< checks the installed editor
  std::vector<std::string> verify_arguments;
  bool verifier_silent_when_verified = false;  ///< any line on its standard output is a failed check
  std::filesystem::path opener;                ///< receives the files after these arguments
  std::vector<std::string> open_arguments;
  bool opener_detached = false;                ///< started and left running, else waited for
};

/// macOS: `codesign -v -R=… /Applications/CapCut.app`, then `open -a /Applications/CapCut.app FILES`, waited for.
EditorHandOff capcutOnMac(const std::filesystem::path& codesign = "/usr/bin/codesign",
                          const std::filesystem::path& open = "/usr/bin/open",
                          const std::filesystem::path& app = "/Applications/CapCut.app");
/// Linux: `dpkg --verify shotcut` (exit 0, nothing reported), then `/usr/bin/shotcut FILES` as a new, detached process.
EditorHandOff shotcutOnLinux(const std::filesystem::path& dpkg = "/usr/bin/dpkg",
                             const std::filesystem::path& shotcut = "/usr/bin/shotcut");
/// The editor of the system this program was built for.
EditorHandOff systemEditor();

/// Verifies the editor (always, first), then checks that every file is still at
/// its recorded canonical path with the recorded type, device, serial number,
/// size and modification time, and only then hands all paths to the editor in
/// one call. FilesChanged for an empty selection or any changed file,
/// ManualImport when the editor is unverified or could not take the files,
/// Accepted when it took them. Never fails otherwise.
HandOffResult handOffToEditor(std::span<const RenderedFile> files, const EditorHandOff& editor = systemEditor());

/// The result alert's texts; the manual import on Linux names the run folder.
struct HandOffAlertText {
  std::string message;
  std::string informative;
};
HandOffAlertText handOffAlertText(HandOffResult result, const std::filesystem::path& run_folder,
                                  desk::System system = desk::THIS_SYSTEM);

}  // namespace kadrel
