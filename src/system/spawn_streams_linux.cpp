#include "system/spawn_streams.h"

namespace kadrel {

int limit_to_standard_streams(posix_spawn_file_actions_t& actions, short& /*flags*/, const int (&sources)[3]) {
  for (int target = 0; target < 3; ++target) {
    // A dup2 onto itself clears close-on-exec in glibc, so an inherited stream stays open too.
    if (const int failed = ::posix_spawn_file_actions_adddup2(&actions, sources[target], target); failed != 0)
      return failed;
  }
  // Descriptors this process inherited without close-on-exec stay out of the child as well.
  return ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
}

}  // namespace kadrel
