#include "cache/work_cache.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "system/files.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::read_file;
using testing::TempDir;

// The entry files under the cache folder.
std::vector<std::filesystem::path> entry_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(folder / "entries")) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "entries"))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

std::size_t files_under(const std::filesystem::path& folder) {
  std::size_t count = 0;
  if (!std::filesystem::exists(folder)) return 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (!entry.is_directory()) ++count;
  return count;
}

std::expected<void, std::string> store_text(WorkCache& cache, std::string_view key, std::string_view text) {
  const EntrySource parts[] = {{"stdout", text}};
  return cache.store(key, parts);
}

std::string stored_text(WorkCache& cache, std::string_view key) {
  auto entry = cache.find(key);
  if (!entry) return "(none)";
  return *entry->read("stdout");
}

TEST(WorkCache, AnEntryIsFoundByItsKeyAloneAndAMisplacedOneIsRemoved) {
  TempDir dir;
  WorkCache cache({dir / "cache", DEFAULT_CACHE_LIMIT});
  ASSERT_TRUE(store_text(cache, "key A", "made from A"));
  EXPECT_EQ(stored_text(cache, "key A"), "made from A");
  EXPECT_EQ(stored_text(cache, "key B"), "(none)");
  EXPECT_EQ(read_file(dir / "cache" / "CACHEDIR.TAG").substr(0, 43), "Signature: 8a477f597d28d172789f06886806bc55");
  EXPECT_EQ(std::filesystem::status(dir / "cache" / "entries").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  // A's file under B's name checks out as a file, but holds another key.
  std::filesystem::create_directories(cache.entry_path("key B").parent_path());
  std::filesystem::copy_file(cache.entry_path("key A"), cache.entry_path("key B"));
  EXPECT_EQ(stored_text(cache, "key B"), "(none)");
  EXPECT_FALSE(std::filesystem::exists(cache.entry_path("key B")));
  EXPECT_EQ(stored_text(cache, "key A"), "made from A");
}

TEST(WorkCache, ADamagedEntryIsAMissAndGoes) {
  TempDir dir;
  WorkCache cache({dir / "cache", DEFAULT_CACHE_LIMIT});
  ASSERT_TRUE(store_text(cache, "key", std::string(10'000, 'p')));
  std::filesystem::resize_file(cache.entry_path("key"), std::filesystem::file_size(cache.entry_path("key")) - 1);
  EXPECT_EQ(stored_text(cache, "key"), "(none)");
  EXPECT_FALSE(std::filesystem::exists(cache.entry_path("key")));
  ASSERT_TRUE(store_text(cache, "key", "again"));
  EXPECT_EQ(stored_text(cache, "key"), "again");
}

TEST(WorkCache, TheLimitEvictsTheLeastRecentlyUsedEntries) {
  TempDir dir;
  const std::filesystem::path folder = dir / "cache";
  // Each entry: the header block, the key's block and 10,000 bytes.
  const std::uint64_t entry_size = 2 * ENTRY_BLOCK + 10'000;
  WorkCache cache({folder, 3 * entry_size});
  const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(100);
  for (int i = 0; const char* key : {"a", "b", "c"}) {
    ASSERT_TRUE(store_text(cache, key, std::string(10'000, *key)));
    ASSERT_EQ(std::filesystem::file_size(cache.entry_path(key)), entry_size);
    // Stored an hour apart, a first.
    std::filesystem::last_write_time(cache.entry_path(key), long_ago + std::chrono::hours(i++));
  }
  EXPECT_EQ(entry_files(folder).size(), 3u);
  // Using a makes b the least recently used.
  EXPECT_EQ(stored_text(cache, "a"), std::string(10'000, 'a'));
  ASSERT_TRUE(store_text(cache, "d", std::string(10'000, 'd')));
  EXPECT_TRUE(std::filesystem::exists(cache.entry_path("a")));
  EXPECT_FALSE(std::filesystem::exists(cache.entry_path("b")));
  EXPECT_TRUE(std::filesystem::exists(cache.entry_path("c")));
  EXPECT_TRUE(std::filesystem::exists(cache.entry_path("d")));

  // A bound smaller than one entry keeps nothing; the entry just stored goes too.
  WorkCache tiny({folder, entry_size - 1});
  ASSERT_TRUE(store_text(tiny, "e", std::string(10'000, 'e')));
  EXPECT_TRUE(entry_files(folder).empty());
}

TEST(WorkCache, ScratchFoldersOfProcessesLongGoneAreRemoved) {
  TempDir dir;
  const std::filesystem::path scratch = dir / "cache" / "scratch";
  std::filesystem::create_directories(scratch / "run-old");
  std::filesystem::create_directories(scratch / "run-recent");
  ASSERT_TRUE(testing::write_text(scratch / "run-old" / "entry-0", "half"));
  std::filesystem::last_write_time(scratch / "run-old",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(25));
  WorkCache cache({dir / "cache", DEFAULT_CACHE_LIMIT});
  ASSERT_TRUE(store_text(cache, "key", "x"));
  EXPECT_FALSE(std::filesystem::exists(scratch / "run-old"));
  EXPECT_TRUE(std::filesystem::exists(scratch / "run-recent"));
}

TEST(WorkCache, TheScratchFolderGoesWithTheCache) {
  TempDir dir;
  {
    WorkCache cache({dir / "cache", DEFAULT_CACHE_LIMIT});
    ASSERT_TRUE(store_text(cache, "key", "x"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "cache" / "scratch"), {}), 1);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "cache" / "scratch"), {}), 0);
}

TEST(WorkCache, ACacheThatCannotBeWrittenStoresNothing) {
  TempDir dir;
  ASSERT_TRUE(testing::write_text(dir / "file", "not a folder"));
  WorkCache cache({dir / "file" / "cache", DEFAULT_CACHE_LIMIT});
  auto stored = store_text(cache, "key", "x");
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), "Not a directory (os error 20)");
  EXPECT_EQ(stored_text(cache, "key"), "(none)");
}

// A full disk, for real: the store runs in a child process whose files may not
// grow past 20,000 bytes, so its writes fail part of the way through the entry.
TEST(WorkCache, AStoreThatRunsOutOfSpaceLeavesNoEntryAndNoScratch) {
  TempDir dir;
  const std::filesystem::path folder = dir / "cache";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
    const rlimit limit{20'000, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    int code = 0;
    {
      WorkCache cache({folder, DEFAULT_CACHE_LIMIT});
      auto stored = store_text(cache, "key", std::string(100'000, 'x'));
      if (stored) code = 11;
      else if (stored.error() != "File too large (os error 27)") code = 12;
      // Nothing half-written is left in the scratch folder, even before the cache goes.
      else if (files_under(folder / "scratch") != 0) code = 13;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no limit, 11 stored, 12 another message, 13 a half entry left";
  EXPECT_TRUE(entry_files(folder).empty());
  EXPECT_EQ(files_under(folder / "scratch"), 0u);
  WorkCache cache({folder, DEFAULT_CACHE_LIMIT});
  EXPECT_EQ(stored_text(cache, "key"), "(none)");
}

TEST(WorkCache, TwoCachesOnOneFolderShareEntriesAndAnOpenEntryOutlivesEviction) {
  TempDir dir;
  WorkCache first({dir / "cache", DEFAULT_CACHE_LIMIT});
  WorkCache second({dir / "cache", DEFAULT_CACHE_LIMIT});
  // Both store the same key at once, as two runs would.
  std::thread other([&] {
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(store_text(second, "shared", std::string(50'000, 's')));
  });
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(store_text(first, "shared", std::string(50'000, 's')));
    const std::string found = stored_text(first, "shared");
    EXPECT_TRUE(found == "(none)" || found == std::string(50'000, 's'));
  }
  other.join();
  EXPECT_EQ(stored_text(second, "shared"), std::string(50'000, 's'));
  EXPECT_EQ(entry_files(dir / "cache").size(), 1u);

  auto open = first.find("shared");
  ASSERT_TRUE(open);
  WorkCache evicting({dir / "cache", 0});
  evicting.trim();
  EXPECT_TRUE(entry_files(dir / "cache").empty());
  EXPECT_EQ(*open->read("stdout"), std::string(50'000, 's'));
}

}  // namespace
}  // namespace kadrel
