#pragma once
// The desktop application's entry. The desktop's rooms define it (src/ui) in a
// build with the desktop; the program's entry calls it when run without arguments.
#include <expected>
#include <string>

/// The desktop application on the real toolkit with the real draft run and
/// editor hand-off; returns when the window has been closed, or the message that
/// says why the window could not open (no display, no desktop module). Main thread only.
std::expected<void, std::string> runDesktop();
