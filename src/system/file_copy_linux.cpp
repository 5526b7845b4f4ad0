#include <unistd.h>

#include <cerrno>

#include "system/file_copy.h"
#include "system/os_error.h"

namespace kadrel {

std::expected<void, std::string> copy_file_bytes(int from, std::uint64_t offset, std::uint64_t size, int to) {
  auto in = static_cast<off_t>(offset);
  std::uint64_t left = size;
  while (left > 0) {
    const ssize_t copied = ::copy_file_range(from, &in, to, nullptr, left, 0);
    if (copied < 0) {
      if (errno == EINTR) continue;
      // Across file systems (before Linux 5.3, and again between unlike ones since
      // 5.19), on a file system that cannot, or under a seccomp filter that forbids
      // the call: the same bytes by reading and writing.
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM)
        return copy_by_reading(from, static_cast<std::uint64_t>(in), left, to);
      return std::unexpected(last_os_error());
    }
    if (copied == 0) return std::unexpected(SOURCE_ENDED_EARLY);
    left -= static_cast<std::uint64_t>(copied);
  }
  return {};
}

}  // namespace kadrel
