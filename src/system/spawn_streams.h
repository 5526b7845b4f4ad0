#pragma once
// How a spawned child gets exactly three descriptors. glibc closes the rest
// with a file action (spawn_streams_linux.cpp); macOS marks everything not
// named by a file action close-on-exec with a spawn flag (spawn_streams_macos.cpp).
#include <spawn.h>

namespace kadrel {

/// Adds to `actions` and `flags` what makes `sources[k]` the child's descriptor k
/// (k = 0, 1, 2) and leaves it no other descriptor. No source may be a descriptor
/// 0–2 other than its own k. Returns 0 or the error number of the call that failed.
int limit_to_standard_streams(posix_spawn_file_actions_t& actions, short& flags, const int (&sources)[3]);

}  // namespace kadrel
