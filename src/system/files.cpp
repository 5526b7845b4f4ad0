#include "system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "system/file_copy.h"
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

FileVersion version_from_stat(const struct stat& s) {
  return FileVersion{static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino),
                     static_cast<std::uint64_t>(s.st_size), modification_time(s), change_time(s)};
}

// Closes the folder stream on every path out of folder_entries.
struct FolderStream {
  DIR* stream = nullptr;
  ~FolderStream() {
    if (stream != nullptr) ::closedir(stream);
  }
};

std::expected<void, std::string> write_whole(const std::filesystem::path& path, std::string_view bytes, int flags) {
  UniqueFd fd(::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666));
  if (!fd.valid()) return std::unexpected(last_os_error());
  if (auto written = write_all(fd.get(), bytes); !written) return written;
  if (::close(fd.release()) != 0) return std::unexpected(last_os_error());
  return {};
}

}  // namespace

std::expected<FileVersion, std::string> file_version(const std::filesystem::path& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return std::unexpected(last_os_error());
  return version_from_stat(s);
}

std::expected<FileVersion, std::string> file_version(int fd) {
  struct stat s {};
  if (::fstat(fd, &s) != 0) return std::unexpected(last_os_error());
  return version_from_stat(s);
}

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

std::expected<UniqueFd, std::string> open_for_reading(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(last_os_error());
  return fd;
}

std::expected<UniqueFd, std::string> create_new_for_writing(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666));
  if (!fd.valid()) return std::unexpected(last_os_error());
  return fd;
}

std::expected<std::size_t, std::string> read_at(int fd, std::uint64_t offset, std::span<char> buffer) {
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t read = ::pread(fd, buffer.data() + got, buffer.size() - got, static_cast<off_t>(offset + got));
    if (read < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return got;
}

std::expected<void, std::string> write_all_at(int fd, std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
  return {};
}

std::expected<std::uint64_t, std::string> file_position(int fd) {
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0) return std::unexpected(last_os_error());
  return static_cast<std::uint64_t>(position);
}

std::expected<void, std::string> set_file_position(int fd, std::uint64_t position) {
  if (::lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0) return std::unexpected(last_os_error());
  return {};
}

std::expected<void, std::string> rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_os_error());
  return {};
}

std::expected<void, std::string> remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(last_os_error());
  return {};
}

std::expected<void, std::string> mark_modified_now(int fd) {
  if (::futimens(fd, nullptr) != 0) return std::unexpected(last_os_error());
  return {};
}

std::expected<void, std::string> create_folders(const std::filesystem::path& path, mode_t mode) {
  std::filesystem::path made;
  for (const std::filesystem::path& component : path) {
    made /= component;
    if (::mkdir(made.c_str(), mode) == 0) continue;
    const int error = errno;
    // A folder (or a link to one) that is there already will do, whatever mkdir said.
    struct stat s {};
    if (::stat(made.c_str(), &s) == 0 && S_ISDIR(s.st_mode)) continue;
    return std::unexpected(os_error_text(error == EEXIST ? ENOTDIR : error));
  }
  return {};
}

std::expected<std::filesystem::path, std::string> create_private_folder(const std::filesystem::path& parent,
                                                                        std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(last_os_error());
  return std::filesystem::path(pattern);
}

std::expected<std::vector<FolderEntry>, std::string> folder_entries(const std::filesystem::path& folder) {
  FolderStream folder_stream{::opendir(folder.c_str())};
  if (folder_stream.stream == nullptr) return std::unexpected(last_os_error());
  const int folder_fd = ::dirfd(folder_stream.stream);
  std::vector<FolderEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder_stream.stream);
    if (entry == nullptr) {
      if (errno != 0) return std::unexpected(last_os_error());
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat s {};
    if (::fstatat(folder_fd, entry->d_name, &s, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return std::unexpected(last_os_error());
    }
    entries.push_back({std::string(name), from_stat(s)});
  }
  return entries;
}

std::expected<void, std::string> copy_by_reading(int from, std::uint64_t offset, std::uint64_t size, int to) {
  char buffer[1 << 16];
  while (size > 0) {
    const std::size_t want = size < sizeof buffer ? static_cast<std::size_t>(size) : sizeof buffer;
    auto got = read_at(from, offset, std::span<char>(buffer, want));
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got == 0) return std::unexpected(SOURCE_ENDED_EARLY);
    if (auto written = write_all(to, std::string_view(buffer, *got)); !written) return written;
    offset += *got;
    size -= *got;
  }
  return {};
}

std::expected<std::string, std::string> read_file_range(const std::filesystem::path& path, std::uint64_t offset,
                                                         std::size_t length) {
  auto fd = open_for_reading(path);
  if (!fd) return std::unexpected(std::move(fd.error()));
  std::string bytes(length, '\0');
  auto got = read_at(fd->get(), offset, std::span<char>(bytes.data(), length));
  if (!got) return std::unexpected(std::move(got.error()));
  bytes.resize(*got);
  return bytes;
}

}  // namespace kadrel
