// Darwin names the times st_mtimespec and st_ctimespec.
#include "system/file_time.h"

namespace kadrel {

FileTime modification_time(const struct stat& status) {
  return {static_cast<std::int64_t>(status.st_mtimespec.tv_sec),
          static_cast<std::int64_t>(status.st_mtimespec.tv_nsec)};
}

FileTime change_time(const struct stat& status) {
  return {static_cast<std::int64_t>(status.st_ctimespec.tv_sec),
          static_cast<std::int64_t>(status.st_ctimespec.tv_nsec)};
}

}  // namespace kadrel
