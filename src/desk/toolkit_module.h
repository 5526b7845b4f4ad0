#pragma once
// The GTK toolkit lives in the desktop module, so that the command line never
// loads the window's libraries. An installed tree keeps the module in
// lib/kadrel beside bin (wherever the tree was moved); a build tree keeps it
// beside the program.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desk/toolkit.h"

namespace kadrel::desk {

/// The module's one entry: fills in the GTK toolkit, or leaves it empty when no
/// display can be opened.
using MakeToolkitEntry = void(std::unique_ptr<Toolkit>* toolkit);
inline constexpr const char* MAKE_TOOLKIT_ENTRY = "kadrel_desktop_make_toolkit";

/// The message when no candidate exists: this, then the candidates joined by " and ".
inline constexpr const char* DESKTOP_MODULE_MISSING = "the desktop module is missing; looked for ";

/// Where the module file `file_name` is looked for, in order: `module_folder`
/// (relative to the program's folder, as the install rules lay it out), then the
/// program's folder itself. Each path is lexically normal.
std::vector<std::filesystem::path> desktopModuleCandidates(const std::filesystem::path& program,
                                                           const std::filesystem::path& module_folder,
                                                           std::string_view file_name);

/// Loads the first desktop module that exists among desktopModuleCandidates of the
/// running program and makes the GTK toolkit (see makeGtkToolkit). Returns
/// DESKTOP_MODULE_MISSING's message when there is none, or the loader's message.
std::expected<std::unique_ptr<Toolkit>, std::string> loadGtkToolkit();

}  // namespace kadrel::desk
