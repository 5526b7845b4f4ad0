#pragma once
// File-system helpers shared by the writers: folders made one level at a time,
// whole-file writes, canonical paths and status records, an owned descriptor,
// reads and writes at an offset, renames and folder listings.
#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/file_time.h"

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

/// What tells one version of a file's content from another without reading it:
/// which file it is, its size, and when its data and its status last changed (the
/// change time moves on whenever the data is written, even if the modification
/// time is set back afterwards).
struct FileVersion {
  std::uint64_t device = 0;
  std::uint64_t serial = 0;
  std::uint64_t size = 0;
  FileTime modified;
  FileTime changed;
  bool operator==(const FileVersion&) const = default;
};

/// The version of the file at `path`, symbolic links followed; the system's error text on failure.
std::expected<FileVersion, std::string> file_version(const std::filesystem::path& path);
/// The version of the open file; the system's error text on failure.
std::expected<FileVersion, std::string> file_version(int fd);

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

/// Opens an existing file for reading; the system's error text on failure.
std::expected<UniqueFd, std::string> open_for_reading(const std::filesystem::path& path);

/// Creates a new file for writing, with bits 0666 before the umask; fails if the name exists.
std::expected<UniqueFd, std::string> create_new_for_writing(const std::filesystem::path& path);

/// Reads up to buffer.size() bytes at `offset`, fewer only at the end of the file;
/// the count read, or the system's error text.
std::expected<std::size_t, std::string> read_at(int fd, std::uint64_t offset, std::span<char> buffer);

/// Writes all bytes at `offset`, leaving the descriptor's position where it was.
std::expected<void, std::string> write_all_at(int fd, std::uint64_t offset, std::string_view bytes);

/// The descriptor's position; the system's error text when it has none (a pipe).
std::expected<std::uint64_t, std::string> file_position(int fd);
/// Moves the descriptor's position to `position`.
std::expected<void, std::string> set_file_position(int fd, std::uint64_t position);

/// Gives the file `from` the name `to` in one step, replacing what `to` named;
/// both must be on one file system.
std::expected<void, std::string> rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

/// Removes one name that is not a folder.
std::expected<void, std::string> remove_file(const std::filesystem::path& path);

/// Sets the open file's access and modification times to now.
std::expected<void, std::string> mark_modified_now(int fd);

/// Creates the folder and each missing one above it with `mode` before the umask;
/// folders that exist already are fine. The system's error text on failure.
std::expected<void, std::string> create_folders(const std::filesystem::path& path, mode_t mode);

/// A new folder `<parent>/<prefix>XXXXXX` that only this user may enter; the
/// system's error text on failure.
std::expected<std::filesystem::path, std::string> create_private_folder(const std::filesystem::path& parent,
                                                                        std::string_view prefix);

/// One name in a folder with its status, read without following a final link.
struct FolderEntry {
  std::string name;
  FileStatus status;
};

/// The folder's entries other than "." and "..", in no particular order; an entry
/// that goes while it is listed is left out. The system's error text on failure.
std::expected<std::vector<FolderEntry>, std::string> folder_entries(const std::filesystem::path& folder);

/// Up to `length` bytes of the file from byte `offset` (fewer where the file ends
/// first); the system's error text on failure.
std::expected<std::string, std::string> read_file_range(const std::filesystem::path& path, std::uint64_t offset,
                                                         std::size_t length);

}  // namespace kadrel
