#include "system/file_copy.h"

namespace kadrel {

std::expected<void, std::string> copy_file_bytes(int from, std::uint64_t offset, std::uint64_t size, int to) {
  return copy_by_reading(from, offset, size, to);
}

}  // namespace kadrel
