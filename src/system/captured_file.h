#pragma once
// Whether a file the program captured earlier is still that file: the same
// canonical path, not a link, a regular file, and (for the caller to compare)
// the same status. The run captures its drafts so, and the hand-off and the
// review rely on it.
#include <expected>
#include <filesystem>
#include <string>

#include "system/files.h"

namespace kadrel {

/// Why a path no longer names the captured file.
struct FileCheckFailure {
  bool replaced = false;       ///< it exists but is a link, not a regular file, or not at its canonical path
  std::string system_message;  ///< when reading its status or resolving it failed; empty otherwise
};

/// The status of the regular file at `path`, read without following a final
/// link, when `path` is still its own canonical path component by component.
std::expected<FileStatus, FileCheckFailure> current_file_status(const std::filesystem::path& path);

/// True when the file at `path` is still the file whose status was `captured`.
bool still_same_file(const std::filesystem::path& path, const FileStatus& captured);

}  // namespace kadrel
