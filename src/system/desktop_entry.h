#pragma once
// The desktop's handler for a kind of file, as freedesktop.org desktops record it:
// GIO names the desktop entry (a .desktop file) of the application that opens a
// MIME type, and the entry names the program it starts. The hand-off to an editor
// asks this when the editor is not where its package puts it (a Flatpak, say).
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kadrel {

/// What a desktop entry says of the application it starts.
struct DesktopEntry {
  std::string name;     ///< Name= of its [Desktop Entry] group, unlocalised
  std::string program;  ///< the first word of its Exec= line, without quotes and escapes
};

/// The entry's name and program from its text; nothing when it has no
/// [Desktop Entry] group with an Exec line. Pure.
std::optional<DesktopEntry> read_desktop_entry(std::string_view text);

/// The desktop entry id that ends the first line of `gio mime TYPE`'s output
/// ("Default application for “TYPE”: org.shotcut.Shotcut.desktop"), whatever the
/// language of the words before it; nothing when GIO names no default. Pure.
std::optional<std::string> gio_default_application(std::string_view gio_mime_output);

/// Where desktop entries are looked for, in order: "applications" inside
/// $XDG_DATA_HOME (else ~/.local/share), then inside each folder of $XDG_DATA_DIRS
/// (else /usr/local/share and /usr/share).
std::vector<std::filesystem::path> application_folders();

/// The program a desktop entry starts: its own path when it names a folder,
/// else the first executable regular file of that name in the folders of
/// `search_path` (as $PATH lists them). Nothing when there is none.
std::optional<std::filesystem::path> find_program(std::string_view program, std::string_view search_path);

/// The application the desktop opens a MIME type with.
struct TypeHandler {
  std::string id;                      ///< its desktop entry's id, "org.shotcut.Shotcut.desktop"
  std::filesystem::path desktop_file;  ///< where that entry was found
  DesktopEntry entry;
  std::filesystem::path program;       ///< the entry's program, found as find_program finds it on $PATH
};

/// The handler GIO names for the type (`gio mime TYPE` through the door, waited
/// for), its entry read from the first of `folders` that holds it. A message when
/// GIO cannot be run or names none, or when the entry or its program is not found.
std::expected<TypeHandler, std::string> type_handler(std::string_view mime_type, const std::filesystem::path& gio,
                                                     std::span<const std::filesystem::path> folders);

}  // namespace kadrel
