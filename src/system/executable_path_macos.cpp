// Darwin gives the path the program was started by, which may hold links.
#include "system/executable_path.h"

#include <mach-o/dyld.h>

#include <cstdint>
#include <system_error>
#include <vector>

#include "system/os_error.h"

namespace kadrel {

std::expected<std::filesystem::path, std::string> executable_path() {
  std::uint32_t size = 0;
  ::_NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1, '\0');
  if (::_NSGetExecutablePath(buffer.data(), &size) != 0) return std::unexpected("the program's path is too long");
  std::error_code error;
  std::filesystem::path path = std::filesystem::canonical(buffer.data(), error);
  if (error) return std::unexpected(os_error_text(error.value()));
  return path;
}

}  // namespace kadrel
