#include "system/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "system/file_time.h"
#include "system/os_error.h"
#include "common/utf8.h"

namespace kadrel {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

UniqueFd::~UniqueFd() { reset(); }

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset(int fd) {
  // close() is not retried on EINTR: on Linux the descriptor is gone either way.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

namespace {

FileStatus from_stat(const struct stat& s) {
  FileStatus status;
  status.type = s.st_mode & S_IFMT;
  status.device = static_cast<std::uint64_t>(s.st_dev);
  status.serial = static_cast<std::uint64_t>(s.st_ino);
  status.size = static_cast<std::uint64_t>(s.st_size);
  const FileTime modified = modification_time(s);
  status.modified_seconds = modified.seconds;
  status.modified_nanoseconds = modified.nanoseconds;
  return status;
}

std::expected<void, std::string> write_whole(const std::filesystem::path& path, std::string_view bytes, int flags) {
  UniqueFd fd(::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666));
  if (!fd.valid()) return std::unexpected(last_os_error());
  if (auto written = write_all(fd.get(), bytes); !written) return written;
  if (::close(fd.release()) != 0) return std::unexpected(last_os_error());
  return {};
}

}  // namespace

std::expected<FileStatus, std::string> status_no_follow(const std::filesystem::path& path) {
  struct stat s {};
  if (::lstat(path.c_str(), &s) != 0) return std::unexpected(last_os_error());
  return from_stat(s);
}

std::expected<FileStatus, std::string> status_follow(const std::filesystem::path& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return std::unexpected(last_os_error());
  return from_stat(s);
}

std::expected<void, std::string> check_regular_file(const std::filesystem::path& path) {
  auto status = status_follow(path);
  if (!status) return std::unexpected(status.error());
  if (status->type == S_IFDIR) return std::unexpected(os_error_text(EISDIR));
  if (!status->is_regular()) return std::unexpected(NOT_REGULAR_FILE);
  return {};
}

std::expected<void, std::string> check_writable_folder(const std::filesystem::path& path) {
  auto status = status_follow(path);
  if (!status) return std::unexpected(status.error());
  if (status->type != S_IFDIR) return std::unexpected(os_error_text(ENOTDIR));
  // access() answers for this process's real ids, which are its effective ones
  // here, and says EROFS for a folder on a read-only file system.
  if (::access(path.c_str(), W_OK | X_OK) != 0) return std::unexpected(last_os_error());
  return {};
}

std::expected<std::filesystem::path, std::string> canonical_path(const std::filesystem::path& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::unexpected(last_os_error());
  std::filesystem::path result(resolved);
  std::free(resolved);
  return result;
}

bool same_components(const std::filesystem::path& a, const std::filesystem::path& b) {
  // path::compare works element by element, so repeated separators do not count.
  return a.compare(b) == 0;
}

std::string display_path(const std::filesystem::path& path) { return decode_lossy(path.native()); }

std::expected<void, std::string> create_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return std::unexpected(last_os_error());
  return {};
}

std::expected<void, std::string> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  return write_whole(path, bytes, O_CREAT | O_EXCL);
}

std::expected<void, std::string> write_file(const std::filesystem::path& path, std::string_view bytes) {
  return write_whole(path, bytes, O_CREAT | O_TRUNC);
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(last_os_error());
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace kadrel
