#include "cache/work_cache.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

#include "cache/digest.h"
#include "system/child_door.h"
#include "system/child_registry.h"

namespace kadrel {
namespace {

constexpr const char* ENTRIES_FOLDER = "entries";
constexpr const char* SCRATCH_FOLDER = "scratch";
constexpr const char* SCRATCH_PREFIX = "run-";
// Only this user reads what the cache keeps of their footage.
constexpr mode_t PRIVATE_FOLDER = 0700;
// A scratch folder nobody has written to for this long belongs to a process that is gone.
constexpr std::chrono::hours ABANDONED_AFTER{24};

// The tag that backup and archiving tools read as "a cache: leave it out"
// (https://bford.info/cachedir/).
constexpr const char* CACHE_TAG_FILE = "CACHEDIR.TAG";
constexpr const char* CACHE_TAG =
    "Signature: 8a477f597d28d172789f06886806bc55\n"
    "# This file is a cache directory tag created by Kadrel.\n"
    "# For information about cache directory tags see https://bford.info/cachedir/\n";

std::string time_text(const FileTime& time) {
  return std::to_string(time.seconds) + "." + std::to_string(time.nanoseconds);
}

std::int64_t nanoseconds_since_1970(const FileTime& time) { return time.seconds * 1'000'000'000 + time.nanoseconds; }

struct EntryFile {
  std::filesystem::path path;
  std::uint64_t size = 0;
  std::int64_t used = 0;  ///< modification time in nanoseconds
};

}  // namespace

std::string version_text(const FileVersion& version) {
  return std::to_string(version.device) + " " + std::to_string(version.serial) + " " + std::to_string(version.size) +
         " " + time_text(version.modified) + " " + time_text(version.changed);
}

WorkCache::WorkCache(CacheSettings settings) : settings_(std::move(settings)) {}

WorkCache::~WorkCache() {
  if (scratch_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(scratch_, ignored);
  live_children().forget_scratch(scratch_);
}

std::filesystem::path WorkCache::entry_path(std::string_view key) const {
  const std::string name = sha256_hex(key);
  return settings_.folder / ENTRIES_FOLDER / name.substr(0, 2) / name;
}

std::optional<StoredEntry> WorkCache::find(std::string_view key) {
  const std::filesystem::path path = entry_path(key);
  auto entry = StoredEntry::open(path);
  FileVersion failed;
  if (entry) {
    auto stored_key = entry->read(KEY_PART);
    if (!stored_key) return std::nullopt;
    if (*stored_key == key) {
      entry->mark_used();
      return std::move(*entry);
    }
    failed = entry->version();
  } else {
    // Not there, or not readable just now: a miss, and nothing to remove.
    if (!entry.error().damaged) return std::nullopt;
    failed = entry.error().version;
  }
  // Removed only while the name still holds the file that failed, not one that
  // another process has just put in its place.
  if (const auto now = file_version(path); now && *now == failed) (void)remove_file(path);
  return std::nullopt;
}

std::expected<std::filesystem::path, std::string> WorkCache::scratch_folder() {
  // Held by the caller (scratch_lock_).
  if (!scratch_.empty() && file_version(scratch_)) return scratch_;
  if (auto made = create_folders(settings_.folder / SCRATCH_FOLDER, PRIVATE_FOLDER); !made)
    return std::unexpected(std::move(made.error()));
  if (!file_version(settings_.folder / CACHE_TAG_FILE))
    (void)write_new_file(settings_.folder / CACHE_TAG_FILE, CACHE_TAG);
  auto folder = create_private_folder(settings_.folder / SCRATCH_FOLDER, SCRATCH_PREFIX);
  if (!folder) return std::unexpected(std::move(folder.error()));
  if (!scratch_.empty()) live_children().forget_scratch(scratch_);
  scratch_ = std::move(*folder);
  // A stop signal ends the process without running the destructor.
  live_children().keep_scratch(scratch_);
  return scratch_;
}

std::expected<void, std::string> WorkCache::store(std::string_view key, std::span<const EntrySource> parts) {
  std::filesystem::path temporary;
  {
    const std::lock_guard guard(scratch_lock_);
    auto folder = scratch_folder();
    if (!folder) return std::unexpected(std::move(folder.error()));
    temporary = *folder / ("entry-" + std::to_string(next_scratch_name_++));
  }
  const std::filesystem::path final_path = entry_path(key);
  auto stored = [&]() -> std::expected<void, std::string> {
    auto file = create_new_for_writing(temporary);
    if (!file) return std::unexpected(std::move(file.error()));
    std::vector<EntrySource> all;
    all.reserve(parts.size() + 1);
    all.push_back(EntrySource{KEY_PART, key});
    all.insert(all.end(), parts.begin(), parts.end());
    if (auto written = write_entry(file->get(), all); !written) return std::unexpected(std::move(written.error()));
    if (auto made = create_folders(final_path.parent_path(), PRIVATE_FOLDER); !made) return made;
    return rename_file(temporary, final_path);
  }();
  if (!stored) {
    (void)remove_file(temporary);
    return stored;
  }
  trim();
  return {};
}

void WorkCache::trim() {
  const std::lock_guard guard(trim_lock_);
  std::vector<EntryFile> files;
  std::uint64_t total = 0;
  const std::filesystem::path entries = settings_.folder / ENTRIES_FOLDER;
  if (auto folders = folder_entries(entries)) {
    for (const FolderEntry& folder : *folders) {
      if (folder.status.type != S_IFDIR) continue;
      auto inside = folder_entries(entries / folder.name);
      if (!inside) continue;
      for (const FolderEntry& file : *inside) {
        if (!file.status.is_regular()) continue;
        files.push_back({entries / folder.name / file.name, file.status.size,
                         nanoseconds_since_1970({file.status.modified_seconds, file.status.modified_nanoseconds})});
        total += file.status.size;
      }
    }
  }
  if (total > settings_.limit) {
    std::ranges::sort(files, [](const EntryFile& a, const EntryFile& b) {
      return a.used != b.used ? a.used < b.used : a.path < b.path;
    });
    for (const EntryFile& file : files) {
      if (total <= settings_.limit) break;
      (void)remove_file(file.path);  // one another process removed first is gone all the same
      total -= file.size;
    }
  }

  const std::filesystem::path scratch = settings_.folder / SCRATCH_FOLDER;
  auto folders = folder_entries(scratch);
  if (!folders) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t abandoned_before =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now - ABANDONED_AFTER).count();
  std::filesystem::path own;
  {
    const std::lock_guard scratch_guard(scratch_lock_);
    own = scratch_;
  }
  for (const FolderEntry& folder : *folders) {
    const std::filesystem::path path = scratch / folder.name;
    if (path == own || folder.status.type != S_IFDIR) continue;
    if (nanoseconds_since_1970({folder.status.modified_seconds, folder.status.modified_nanoseconds}) >=
        abandoned_before)
      continue;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
}

std::optional<std::string> WorkCache::tool_identity(const std::filesystem::path& program) {
  const auto version = file_version(program);
  if (!version) return std::nullopt;
  const std::lock_guard guard(tools_lock_);
  if (auto known = tools_.find(program); known != tools_.end() && known->second.version == *version)
    return known->second.identity;

  ToolCommand command{program, {"-version"}};
  auto ended = start_and_wait(command);
  if (!ended || !ended->succeeded() || ended->standard_output.empty()) return std::nullopt;
  const std::string& printed = ended->standard_output;
  const std::string first_line = printed.substr(0, printed.find('\n'));
  std::string identity = "tool " + std::to_string(program.native().size()) + " " + program.native() + "\n";
  identity += "tool-file " + version_text(*version) + "\n";
  identity += "tool-version " + std::to_string(first_line.size()) + " " + first_line + "\n";
  identity += "tool-build " + sha256_hex(printed) + "\n";
  tools_[program] = KnownTool{*version, identity};
  return identity;
}

}  // namespace kadrel
