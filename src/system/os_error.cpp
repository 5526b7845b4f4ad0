#include "system/os_error.h"

#include <cerrno>
#include <system_error>

namespace kadrel {

std::string os_error_text(int error_number) {
  // The standard library's text is the C library's strerror text, read in a
  // thread-safe way on every system (no GNU or XSI strerror_r to choose between).
  return std::system_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

std::string last_os_error() { return os_error_text(errno); }

}  // namespace kadrel
