#pragma once
// File-system helpers shared by the writers: folders made one level at a time,
// whole-file writes, canonical paths and status records, and an owned descriptor.
#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kadrel {

/// Move-only owner of a file descriptor; -1 means closed.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

/// The fields of a file's status that tell whether it is still the same file.
struct FileStatus {
  mode_t type = 0;  ///< st_mode & S_IFMT
  std::uint64_t device = 0;
  std::uint64_t serial = 0;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  bool operator==(const FileStatus&) const = default;
  bool is_regular() const { return type == S_IFREG; }
};

/// Status without following a final symbolic link; the system's error text on failure.
std::expected<FileStatus, std::string> status_no_follow(const std::filesystem::path& path);
/// Status following symbolic links; the system's error text on failure.
std::expected<FileStatus, std::string> status_follow(const std::filesystem::path& path);

inline constexpr const char* NOT_REGULAR_FILE = "Not a regular file";

/// Nothing when the path (links followed) is an existing regular file; else the
/// system's error text, "Is a directory (os error 21)" for a folder, or
/// NOT_REGULAR_FILE for anything else.
std::expected<void, std::string> check_regular_file(const std::filesystem::path& path);

/// Nothing when the path (links followed) is an existing folder in which this
/// process may create files; else the system's error text (a file: not a
/// directory; a read-only file system or missing permission: that).
std::expected<void, std::string> check_writable_folder(const std::filesystem::path& path);

/// Absolute path with every symbolic link resolved (realpath); the system's error text on failure.
std::expected<std::filesystem::path, std::string> canonical_path(const std::filesystem::path& path);

/// True when both paths have the same components (a/b and a//b are equal).
bool same_components(const std::filesystem::path& a, const std::filesystem::path& b);

/// The path as text for people: bytes that are not UTF-8 become U+FFFD.
std::string display_path(const std::filesystem::path& path);

/// Creates one folder (not its parents) with bits 0777 before the umask; fails if the name exists.
std::expected<void, std::string> create_folder(const std::filesystem::path& path);

/// Creates a new file (fails if the name exists) and writes all bytes; the system's error text on failure.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path, std::string_view bytes);

/// Creates or truncates the file and writes all bytes; the system's error text on failure.
std::expected<void, std::string> write_file(const std::filesystem::path& path, std::string_view bytes);

/// Writes all bytes to a descriptor, retrying interrupted and partial writes.
std::expected<void, std::string> write_all(int fd, std::string_view bytes);

/// Reads the whole file; the system's error text on failure.
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace kadrel
