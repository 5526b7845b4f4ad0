#pragma once
// The desktop application's entry. The desktop's rooms define it (src/ui) in a
// build with the desktop; the program's entry calls it when run without arguments.

/// The desktop application on the real toolkit with the real draft run and
/// CapCut hand-off; returns when the window has been closed. Main thread only.
void runDesktop();
