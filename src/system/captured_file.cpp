#include "system/captured_file.h"

namespace kadrel {

std::expected<FileStatus, FileCheckFailure> current_file_status(const std::filesystem::path& path) {
  auto status = status_no_follow(path);
  if (!status) return std::unexpected(FileCheckFailure{false, status.error()});
  if (!status->is_regular()) return std::unexpected(FileCheckFailure{true, {}});
  const auto canonical = canonical_path(path);
  if (!canonical) return std::unexpected(FileCheckFailure{false, canonical.error()});
  if (!same_components(*canonical, path)) return std::unexpected(FileCheckFailure{true, {}});
  return *status;
}

bool still_same_file(const std::filesystem::path& path, const FileStatus& captured) {
  const auto status = current_file_status(path);
  // FileStatus holds exactly the compared fields: type, device, serial, size, modification time.
  return status && *status == captured;
}

}  // namespace kadrel
