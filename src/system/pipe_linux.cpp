#include <fcntl.h>
#include <unistd.h>

#include "system/os_error.h"
#include "system/pipe.h"

namespace kadrel {

std::expected<PipeEnds, std::string> make_pipe() {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(last_os_error());
  return PipeEnds{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

}  // namespace kadrel
