// POSIX.1-2008 names the times st_mtim and st_ctim (Linux, the BSDs).
#include "system/file_time.h"

namespace kadrel {

FileTime modification_time(const struct stat& status) {
  return {static_cast<std::int64_t>(status.st_mtim.tv_sec), static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

FileTime change_time(const struct stat& status) {
  return {static_cast<std::int64_t>(status.st_ctim.tv_sec), static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
}

}  // namespace kadrel
