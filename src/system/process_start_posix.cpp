#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "system/os_error.h"
#include "system/process_start.h"

namespace kadrel {

std::expected<void, std::string> open_missing_standard_streams() {
  for (int number = 0; number <= 2; ++number) {
    if (::fcntl(number, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, which is this one: lower ones are open by now.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened < 0) return std::unexpected(last_os_error());
    if (opened != number) {
      const bool moved = ::dup2(opened, number) == number;
      const int error_number = errno;
      ::close(opened);
      if (!moved) return std::unexpected(os_error_text(error_number));
    }
  }
  return {};
}

void ignore_broken_pipes() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  ::sigemptyset(&action.sa_mask);
  (void)::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace kadrel
