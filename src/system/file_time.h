#pragma once
// The modification and change times in a file status, whose field names differ between systems.
#include <sys/stat.h>

#include <compare>
#include <cstdint>

namespace kadrel {

/// A moment of a file's life, since 1970.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  auto operator<=>(const FileTime&) const = default;
};

/// The modification time recorded in `status`.
FileTime modification_time(const struct stat& status);

/// The change time recorded in `status`: when its data or status last changed,
/// which no program can set back.
FileTime change_time(const struct stat& status);

}  // namespace kadrel
