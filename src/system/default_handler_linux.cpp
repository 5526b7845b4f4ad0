#include "system/default_handler.h"

namespace kadrel {

// GLib's launcher asks the desktop's own choice of handler (what the file manager
// and GTK use) and ends as soon as it has started it.
DefaultOpener default_opener() { return {"/usr/bin/gio", {"open"}}; }

}  // namespace kadrel
