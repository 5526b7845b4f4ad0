#pragma once
// The GTK toolkit lives in the desktop module beside the program, so that the
// command line never loads the window's libraries.
#include <expected>
#include <memory>
#include <string>

#include "desk/toolkit.h"

namespace kadrel::desk {

/// The module's one entry: fills in the GTK toolkit, or leaves it empty when no
/// display can be opened.
using MakeToolkitEntry = void(std::unique_ptr<Toolkit>* toolkit);
inline constexpr const char* MAKE_TOOLKIT_ENTRY = "kadrel_desktop_make_toolkit";

/// Loads the desktop module from the program's folder and makes the GTK toolkit
/// (see makeGtkToolkit). Returns the loader's message when the module cannot be loaded.
std::expected<std::unique_ptr<Toolkit>, std::string> loadGtkToolkit();

}  // namespace kadrel::desk
