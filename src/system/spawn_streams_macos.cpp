#include "system/spawn_streams.h"

namespace kadrel {

int limit_to_standard_streams(posix_spawn_file_actions_t& actions, short& flags, const int (&sources)[3]) {
  for (int target = 0; target < 3; ++target) {
    // With POSIX_SPAWN_CLOEXEC_DEFAULT only descriptors named by a file action
    // survive; a stream that already is its own number is named by inheriting it.
    const int failed = sources[target] == target
                           ? ::posix_spawn_file_actions_addinherit_np(&actions, target)
                           : ::posix_spawn_file_actions_adddup2(&actions, sources[target], target);
    if (failed != 0) return failed;
  }
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
  return 0;
}

}  // namespace kadrel
