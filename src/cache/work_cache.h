#pragma once
// The cache of finished work, as a build tool keeps one: each entry (cache_entry.h)
// is named by the SHA-256 of its key's text and lies in one of 256 folders named by
// the name's first two digits, under the folder the settings give. An entry is
// written under a temporary name in a scratch folder of this process's own and
// renamed into place, so other processes (two runs at once) see it whole or not
// at all; a stop signal removes the scratch folder with whatever it holds. Entries
// are never changed once in place, only read, marked as used and removed, so a
// reader that has one open keeps its bytes even while another process evicts it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cache/cache_entry.h"
#include "cache/cache_settings.h"
#include "system/files.h"

namespace kadrel {

/// The part of every entry that holds its key's whole text.
inline constexpr const char* KEY_PART = "key";

/// A cache folder and what this process knows of it. Thread-safe.
class WorkCache {
 public:
  explicit WorkCache(CacheSettings settings);
  /// Removes the scratch folder with anything still in it.
  ~WorkCache();
  WorkCache(const WorkCache&) = delete;
  WorkCache& operator=(const WorkCache&) = delete;

  const CacheSettings& settings() const { return settings_; }

  /// The entry stored under `key`, checked whole and marked as just used; nothing
  /// when there is none. An entry that does not check out, or whose key part
  /// holds another text, is removed and counts as none.
  std::optional<StoredEntry> find(std::string_view key);

  /// Stores `key` (as the first part, KEY_PART) and the parts as one entry, then
  /// trims the cache to its limit. The system's error text when it cannot be
  /// written (a full disk), with nothing of it left behind.
  std::expected<void, std::string> store(std::string_view key, std::span<const EntrySource> parts);

  /// Removes entries, the least recently used first, until those left hold at
  /// most the limit, and scratch folders left by processes that ended without
  /// removing them (untouched for a day).
  void trim();

  /// The key text that identifies the tool `program`: its path, which file it is
  /// with its size and times, and what `program -version` prints (its first line
  /// as it is, all of it as a digest). Read once and again whenever the file
  /// changes; nothing when the file or its version cannot be read.
  std::optional<std::string> tool_identity(const std::filesystem::path& program);

  /// Where the entry for `key` lives.
  std::filesystem::path entry_path(std::string_view key) const;

 private:
  std::expected<std::filesystem::path, std::string> scratch_folder();

  struct KnownTool {
    FileVersion version;
    std::string identity;
  };

  const CacheSettings settings_;
  std::mutex scratch_lock_;
  std::filesystem::path scratch_;  ///< empty until the first store
  std::uint64_t next_scratch_name_ = 0;
  std::mutex tools_lock_;
  std::map<std::filesystem::path, KnownTool> tools_;
  std::mutex trim_lock_;  ///< one trim at a time in this process
};

/// The text of a file's version for a key: device, serial, size, modification
/// and change times.
std::string version_text(const FileVersion& version);

}  // namespace kadrel
