#include <fcntl.h>
#include <unistd.h>

#include "system/os_error.h"
#include "system/pipe.h"

namespace kadrel {

// Without pipe2 the ends exist for a moment without the flag; the spawner's
// own descriptor limit (spawn_*.cpp) keeps them out of children all the same.
std::expected<PipeEnds, std::string> make_pipe() {
  int ends[2] = {-1, -1};
  if (::pipe(ends) != 0) return std::unexpected(last_os_error());
  PipeEnds pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
  for (const UniqueFd* end : {&pipe.read, &pipe.write}) {
    if (::fcntl(end->get(), F_SETFD, FD_CLOEXEC) != 0) return std::unexpected(last_os_error());
  }
  return pipe;
}

}  // namespace kadrel
