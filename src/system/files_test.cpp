#include "system/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.h"

namespace kadrel {
namespace {

using testing::TempDir;

TEST(Files, FoldersAreMadeOneLevelAndNeverTwice) {
  TempDir dir;
  EXPECT_TRUE(create_folder(dir / "run"));
  EXPECT_EQ(create_folder(dir / "run").error(), "File exists (os error 17)");
  EXPECT_EQ(create_folder(dir / "a" / "b").error(), "No such file or directory (os error 2)");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat s {};
  ASSERT_EQ(::stat((dir / "run").c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0777 & ~mask);
}

TEST(Files, NewFilesRefuseToOverwriteAndTruncatingWritesReplace) {
  TempDir dir;
  const auto path = dir / "Ready.txt";
  ASSERT_TRUE(write_new_file(path, "first"));
  EXPECT_EQ(write_new_file(path, "second").error(), "File exists (os error 17)");
  EXPECT_EQ(*read_whole_file(path), "first");
  ASSERT_TRUE(write_file(path, "x"));
  EXPECT_EQ(*read_whole_file(path), "x");
  EXPECT_EQ(read_whole_file(dir / "missing").error(), "No such file or directory (os error 2)");
}

TEST(Files, StatusAndCanonicalPaths) {
  TempDir dir;
  ASSERT_TRUE(write_new_file(dir / "clip.mp4", "1234"));
  std::filesystem::create_symlink(dir / "clip.mp4", dir / "link.mp4");
  auto followed = status_follow(dir / "link.mp4");
  auto own = status_no_follow(dir / "link.mp4");
  ASSERT_TRUE(followed && own);
  EXPECT_TRUE(followed->is_regular());
  EXPECT_EQ(followed->size, 4u);
  EXPECT_EQ(own->type, S_IFLNK);
  auto canonical = canonical_path(dir / "." / "link.mp4");
  ASSERT_TRUE(canonical);
  EXPECT_TRUE(same_components(*canonical, *canonical_path(dir / "clip.mp4")));
  EXPECT_TRUE(same_components("/a//b/c", "/a/b/c"));
  EXPECT_FALSE(same_components("/a/b", "/a/b/c"));
  EXPECT_EQ(display_path(std::filesystem::path("/tmp/\xFF.mp4")), "/tmp/\xEF\xBF\xBD.mp4");
}

TEST(Files, RangesOfAFileStopWhereItEnds) {
  TempDir dir;
  const auto path = dir / "clip.mp4";
  ASSERT_TRUE(write_new_file(path, "0123456789"));
  struct Row {
    std::uint64_t offset;
    std::size_t length;
    std::string bytes;
  };
  for (const Row& row : {Row{0, 4, "0123"}, Row{6, 4, "6789"}, Row{8, 5, "89"}, Row{10, 3, ""}, Row{20, 1, ""},
                         Row{0, 0, ""}, Row{0, 100, "0123456789"}}) {
    auto range = read_file_range(path, row.offset, row.length);
    ASSERT_TRUE(range) << row.offset;
    EXPECT_EQ(*range, row.bytes) << row.offset << " " << row.length;
  }
  EXPECT_EQ(read_file_range(dir / "missing", 0, 1).error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kadrel
