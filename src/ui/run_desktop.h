#pragma once
// The desktop front end's entry, beside the command line's (src/cli): defined
// here in a build with the desktop, called by the program when it is run without
// arguments.
#include <expected>
#include <string>

/// The desktop application on the real toolkit with the real draft run and the
/// hand-off to the system's editor; returns when the window has been closed, or
/// the message that says why the window could not open (no display, no desktop
/// module). Main thread only.
std::expected<void, std::string> runDesktop();
