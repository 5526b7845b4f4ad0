#pragma once
// The desktop front end's entry, beside the command line's (src/cli): defined
// here in a build with the desktop, called by the program when it is run without
// arguments.

/// The desktop application on the real toolkit with the real draft run and the
/// hand-off to the system's editor; returns when the window has been closed.
/// Main thread only.
void runDesktop();
