#include "system/default_handler.h"

namespace kadrel {

// Launch Services' command: the application the user chose for the file's kind.
DefaultOpener default_opener() { return {"/usr/bin/open", {}}; }

}  // namespace kadrel
