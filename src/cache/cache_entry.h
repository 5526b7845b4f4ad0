#pragma once
// One entry of the cache as a file: a header of 4,096 bytes naming each part
// with its place, its size and its SHA-256, then the parts, each starting on a
// 4,096-byte boundary so that a file system that shares blocks (a reflink) can
// share them when a part is copied out. The header carries a digest of its own
// lines, and the file must end exactly where its last part does: an entry cut
// short, grown or damaged anywhere a part or the header lies no longer checks out.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/files.h"

namespace kadrel {

/// The header's size and the boundary every part starts on.
inline constexpr std::uint64_t ENTRY_BLOCK = 4096;
/// The message for an entry file that does not check out.
inline constexpr const char* ENTRY_DAMAGED = "The cache entry is damaged";

/// One part of an entry being written: the bytes in memory, or (with `file` >= 0)
/// `size` bytes of an open file from `offset`, read through that file's own offsets.
struct EntrySource {
  std::string name;        ///< lower-case letters, digits and '-'
  std::string_view bytes;  ///< when file < 0
  int file = -1;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

/// Writes the parts into `entry`, an empty file open for writing, and returns the
/// entry's size. The system's error text (a full disk: "No space left on device
/// (os error 28)") or SOURCE_ENDED_EARLY on failure; what was written is then
/// incomplete and for the caller to remove.
std::expected<std::uint64_t, std::string> write_entry(int entry, std::span<const EntrySource> parts);

/// Why an entry could not be opened.
struct EntryFailure {
  bool damaged = false;  ///< it is there but does not check out: ENTRY_DAMAGED
  std::string message;
  FileVersion version;  ///< of the damaged file
};

/// An entry file open for reading whose header and every part checked out when it
/// was opened. The open descriptor keeps its bytes even if the name is removed.
class StoredEntry {
 public:
  /// Opens the entry at `path`, reads its header and checks the file's size and
  /// every part's digest.
  static std::expected<StoredEntry, EntryFailure> open(const std::filesystem::path& path);

  bool has(std::string_view name) const;
  /// The part's bytes; empty for a part it does not have.
  std::expected<std::string, std::string> read(std::string_view name) const;
  /// Copies the part to `to` at its position (system/file_copy.h), which moves on.
  std::expected<void, std::string> copy_to(std::string_view name, int to) const;
  /// Marks the entry as just used (its modification time), for the least-recently-used order.
  void mark_used() const;
  /// The entry's file as it was when opened.
  const FileVersion& version() const { return version_; }

 private:
  struct Part {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
  };
  const Part* find(std::string_view name) const;

  UniqueFd file_;
  FileVersion version_;
  std::vector<Part> parts_;
};

}  // namespace kadrel
