// Darwin names the modification time st_mtimespec.
#include "system/file_time.h"

namespace kadrel {

FileTime modification_time(const struct stat& status) {
  return {static_cast<std::int64_t>(status.st_mtimespec.tv_sec),
          static_cast<std::int64_t>(status.st_mtimespec.tv_nsec)};
}

}  // namespace kadrel
