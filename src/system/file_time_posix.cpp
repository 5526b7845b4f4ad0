// POSIX.1-2008 names the modification time st_mtim (Linux, the BSDs).
#include "system/file_time.h"

namespace kadrel {

FileTime modification_time(const struct stat& status) {
  return {static_cast<std::int64_t>(status.st_mtim.tv_sec), static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

}  // namespace kadrel
