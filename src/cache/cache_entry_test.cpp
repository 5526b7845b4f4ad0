#include "cache/cache_entry.h"

#include <gtest/gtest.h>

#include <functional>

#include "system/files.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_text;

// An entry of three parts: text in memory, an empty part, and a range of a file
// that does not start at the file's beginning.
std::filesystem::path write_sample(const TempDir& dir, std::string_view name = "entry") {
  std::string big;
  for (int i = 0; i < 10'000; ++i) big += std::to_string(i) + ",";
  EXPECT_TRUE(write_text(dir / "source", "skip" + big));
  auto source = open_for_reading(dir / "source");
  const std::filesystem::path path = dir / name;
  auto file = create_new_for_writing(path);
  EXPECT_TRUE(source && file);
  const EntrySource parts[] = {
      {"key", "the key's text"},
      {"stdout", ""},
      {"output-0", {}, source->get(), 4, big.size()},
  };
  auto written = write_entry(file->get(), parts);
  EXPECT_TRUE(written) << written.error();
  EXPECT_EQ(*written, std::filesystem::file_size(path));
  return path;
}

TEST(CacheEntry, PartsComeBackAsTheyWentIn) {
  TempDir dir;
  const auto path = write_sample(dir);
  auto entry = StoredEntry::open(path);
  ASSERT_TRUE(entry) << entry.error().message;
  EXPECT_EQ(*entry->read("key"), "the key's text");
  EXPECT_TRUE(entry->has("stdout"));
  EXPECT_EQ(*entry->read("stdout"), "");
  EXPECT_FALSE(entry->has("output-1"));
  // Copied at the target's own position, which moves on.
  auto out = create_new_for_writing(dir / "copy");
  ASSERT_TRUE(out);
  ASSERT_TRUE(write_all(out->get(), "head:"));
  ASSERT_TRUE(entry->copy_to("output-0", out->get()));
  ASSERT_TRUE(write_all(out->get(), ":tail"));
  out->reset();
  EXPECT_EQ(read_file(dir / "copy"), "head:" + read_file(dir / "source").substr(4) + ":tail");
  // Every part that holds bytes starts on a block boundary.
  const std::string bytes = read_file(path);
  EXPECT_EQ(bytes.substr(ENTRY_BLOCK, 14), "the key's text");
  EXPECT_EQ(bytes.substr(2 * ENTRY_BLOCK, 6), "0,1,2,");
}

TEST(CacheEntry, AnEntryCutShortGrownOrDamagedDoesNotCheckOut) {
  struct Row {
    const char* change;
    std::function<void(std::string&)> damage;
  };
  const Row rows[] = {
      {"cut short by one byte", [](std::string& b) { b.pop_back(); }},
      {"cut short inside the header", [](std::string& b) { b.resize(100); }},
      {"cut to nothing", [](std::string& b) { b.clear(); }},
      {"grown by one byte", [](std::string& b) { b += 'x'; }},
      {"a byte of the last part changed", [](std::string& b) { b[b.size() - 3] ^= 1; }},
      {"a byte of the key part changed", [](std::string& b) { b[ENTRY_BLOCK + 2] ^= 1; }},
      {"a size in the header changed", [](std::string& b) { b[b.find(" 14 ") + 2] = '3'; }},
      {"the header's digest changed", [](std::string& b) { b[b.find("end ") + 4] ^= 1; }},
      {"the first block zeroed, as a crash can leave it", [](std::string& b) {
         std::fill(b.begin(), b.begin() + ENTRY_BLOCK, '\0');
       }},
  };
  for (const Row& row : rows) {
    TempDir dir;
    const auto path = write_sample(dir);
    std::string bytes = read_file(path);
    row.damage(bytes);
    ASSERT_TRUE(write_text(path, bytes)) << row.change;
    auto entry = StoredEntry::open(path);
    ASSERT_FALSE(entry) << row.change;
    EXPECT_TRUE(entry.error().damaged) << row.change;
    EXPECT_EQ(entry.error().message, ENTRY_DAMAGED) << row.change;
    EXPECT_EQ(entry.error().version, *file_version(path)) << row.change;
  }
}

TEST(CacheEntry, AMissingEntryIsNotDamaged) {
  TempDir dir;
  auto entry = StoredEntry::open(dir / "none");
  ASSERT_FALSE(entry);
  EXPECT_FALSE(entry.error().damaged);
  EXPECT_EQ(entry.error().message, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kadrel
