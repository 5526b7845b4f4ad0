#pragma once
// The desktop's texts that name the system it runs on: one table, a column per
// system. Every other fixed text of the desktop is the same everywhere.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "system/this_system.h"

namespace kadrel::desk {

enum class SystemText : std::size_t {
  ShowFolder,              ///< the review bar's button that shows the run folder
  CreateToolTip,           ///< "Create five cuts" and its shortcut
  SendTitle,               ///< the editor hand-off's button
  SendMessage,             ///< the hand-off's choice dialog
  SendInformative,
  ManualImportInformative, ///< "{folder}" stands for the run folder
  AcceptedMessage,         ///< the drafts went to the editor (Shotcut: into its playlist)
  AcceptedInformative,
  ProjectOpenedMessage,    ///< one platform's project went to the editor as its timeline
  ProjectOpenedInformative,  ///< "{folder}" stands for the run folder
  DraftOpenedMessage,      ///< one platform's draft, which has no project, went to the editor
  DraftOpenedInformative,
  FolderNotShown,          ///< nothing opened the run folder; "{folder}" stands for it
  NotMainThread,           ///< why the program stops when the window is opened off the main thread
  RunFinished,             ///< the status after a run, naming the guide of the system's editor
  Count,
};

struct SystemTextRow {
  SystemText id;
  std::string_view mac;
  std::string_view linux_text;
};

inline constexpr std::array<SystemTextRow, static_cast<std::size_t>(SystemText::Count)> SYSTEM_TEXTS{{
    {SystemText::ShowFolder, "Show in Finder", "Show in Files"},
    {SystemText::CreateToolTip, "Create five template edits on this Mac (\u2318Return)",
     "Create five template edits on this computer (Ctrl+Return)"},
    {SystemText::SendTitle, "Send to CapCut", "Send to Shotcut"},
    {SystemText::SendMessage, "Send finished MP4s to CapCut", "Send finished MP4s to Shotcut"},
    {SystemText::SendInformative,
     "Choose one platform or all five from this edit. Kadrel will ask macOS to open the files in CapCut.",
     "Choose one platform or all five from this edit. Kadrel will open one platform's project as Shotcut's "
     "timeline, or all five drafts in its playlist."},
    {SystemText::ManualImportInformative,
     "Kadrel could not verify or open CapCut in Applications. Install CapCut if needed, open a project and "
     "import the finished MP4 from each selected platform folder.",
     "Kadrel could not verify or start Shotcut. Install it with \u201csudo apt install shotcut\u201d if needed, "
     "open a project and import the finished MP4 from each selected platform folder of the run folder:\n{folder}"},
    {SystemText::AcceptedMessage, "macOS accepted the request", "Shotcut is opening the drafts"},
    {SystemText::AcceptedInformative,
     "Check the media panel in CapCut. If the clips are missing, import the MP4s from their platform folders "
     "manually.",
     "Check the playlist in Shotcut. If the clips are missing, import the MP4s from their platform folders "
     "manually."},
    // CapCut takes drafts only, so on a Mac these two answers never come; they read as its own.
    {SystemText::ProjectOpenedMessage, "macOS accepted the request", "Shotcut is opening the project"},
    {SystemText::ProjectOpenedInformative,
     "Check the media panel in CapCut. If the clips are missing, import the MP4s from their platform folders "
     "manually.",
     "Its timeline holds every shot of the draft on the original footage. If the timeline stays empty, choose "
     "File \u203a Open File\u2026 in Shotcut and open the platform's .mlt from its folder in the run folder:\n{folder}"},
    {SystemText::DraftOpenedMessage, "macOS accepted the request", "Shotcut is opening the draft"},
    {SystemText::DraftOpenedInformative,
     "Check the media panel in CapCut. If the clips are missing, import the MP4s from their platform folders "
     "manually.",
     "This platform has no project, so its finished MP4 opens in Shotcut's Source player. Drag it from the player "
     "onto the timeline to edit it."},
    {SystemText::FolderNotShown, "No file manager could show the run folder: {folder}",
     "No file manager could show the run folder: {folder}"},
    {SystemText::NotMainThread, "AppKit main thread", "GTK main thread"},
    {SystemText::RunFinished, "Five edits ready. Review the cuts and CapCut steps.",
     "Five edits ready. Review the cuts and Shotcut steps."},
}};

/// The system this program was built for.
using kadrel::System;
using kadrel::THIS_SYSTEM;

/// The text of a row for a system (this one unless told).
constexpr std::string_view systemText(SystemText id, System system = THIS_SYSTEM) {
  const SystemTextRow& row = SYSTEM_TEXTS[static_cast<std::size_t>(id)];
  return system == System::Mac ? row.mac : row.linux_text;
}

/// The text with "{folder}" replaced by the folder's name for people.
std::string withFolder(std::string_view text, std::string_view folder);

}  // namespace kadrel::desk
