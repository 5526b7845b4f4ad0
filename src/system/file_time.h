#pragma once
// The modification time in a file status, whose field name differs between systems.
#include <sys/stat.h>

#include <cstdint>

namespace kadrel {

/// When the file was last modified, since 1970.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};

/// The modification time recorded in `status`.
FileTime modification_time(const struct stat& status);

}  // namespace kadrel
