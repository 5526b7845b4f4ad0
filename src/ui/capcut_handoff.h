#pragma once
// "Send to CapCut": re-checks the run's draft MP4s and CapCut's code signature,
// then asks macOS to open the files in CapCut.
#include <filesystem>
#include <span>
#include <string_view>

#include "main/run_types.h"

namespace kadrel {

/// The three answers the user can get.
enum class HandOffResult { FilesChanged, ManualImport, Accepted };

inline constexpr std::string_view FILES_CHANGED_MESSAGE = "A rendered file changed or moved";
inline constexpr std::string_view FILES_CHANGED_INFORMATIVE = "Nothing was sent. Render again to use this shortcut.";
inline constexpr std::string_view MANUAL_IMPORT_MESSAGE = "Import your MP4s manually";
inline constexpr std::string_view MANUAL_IMPORT_INFORMATIVE =
    "Kadrel could not verify or open CapCut in Applications. Install CapCut if needed, open a project and "
    "import the finished MP4 from each selected platform folder.";
inline constexpr std::string_view ACCEPTED_MESSAGE = "macOS accepted the request";
inline constexpr std::string_view ACCEPTED_INFORMATIVE =
    "Check the media panel in CapCut. If the clips are missing, import the MP4s from their platform folders "
    "manually.";

/// The code-signing requirement CapCut must satisfy: Apple-issued chain, its
/// bundle identifier and its developer's team.
inline constexpr std::string_view CAPCUT_REQUIREMENT =
    "-R=anchor apple generic and identifier \"com.lemon.lvoverseas\" and certificate leaf[subject.OU] = "
    "\"22MMUN2RN5\"";

/// The result alert's message and informative text.
struct HandOffAlertText {
  std::string_view message;
  std::string_view informative;
};

/// The alert texts of a result.
constexpr HandOffAlertText handOffAlertText(HandOffResult result) {
  switch (result) {
    case HandOffResult::FilesChanged:
      return {FILES_CHANGED_MESSAGE, FILES_CHANGED_INFORMATIVE};
    case HandOffResult::ManualImport:
      return {MANUAL_IMPORT_MESSAGE, MANUAL_IMPORT_INFORMATIVE};
    case HandOffResult::Accepted:
      return {ACCEPTED_MESSAGE, ACCEPTED_INFORMATIVE};
  }
  return {MANUAL_IMPORT_MESSAGE, MANUAL_IMPORT_INFORMATIVE};
}

/// Checks CapCut's signature with `codesign` (always, first), then that every file
/// is still at its recorded canonical path with the recorded type, device, serial
/// number, size and modification time, and only then runs `open -a app` with all
/// paths in one call. FilesChanged for an empty selection or any changed file,
/// ManualImport when CapCut is unverified or `open` fails, Accepted when `open`
/// exits with 0. Waits for both tools on the calling thread; never fails otherwise.
HandOffResult handOffToCapCut(std::span<const RenderedFile> files,
                              const std::filesystem::path& codesign = "/usr/bin/codesign",
                              const std::filesystem::path& open = "/usr/bin/open",
                              const std::filesystem::path& app = "/Applications/CapCut.app");

}  // namespace kadrel
