// Linux keeps the program's file as the link /proc/self/exe.
#include "system/executable_path.h"

#include <system_error>

#include "system/os_error.h"

namespace kadrel {

std::expected<std::filesystem::path, std::string> executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(os_error_text(error.value()));
  return path;
}

}  // namespace kadrel
