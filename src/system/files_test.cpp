#include "system/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(Files, WritableFolders) {
  TempDir dir;
  ASSERT_TRUE(write_new_file(dir / "file", ""));
  std::filesystem::create_directory(dir / "shut");
  std::filesystem::permissions(dir / "shut", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::filesystem::create_directory_symlink(dir.path(), dir / "link");
  struct Row {
    std::filesystem::path path;
    std::string error;  // empty: usable
    bool needs_non_root = false;  // root may write anywhere the file system allows
  };
  const Row rows[] = {
      {dir.path(), ""},
      {dir / "link", ""},
      {dir / "missing", "No such file or directory (os error 2)"},
      {dir / "file", "Not a directory (os error 20)"},
      {dir / "shut", "Permission denied (os error 13)", true},
  };
  for (const Row& row : rows) {
    if (row.needs_non_root && ::geteuid() == 0) continue;
    const auto checked = check_writable_folder(row.path);
    EXPECT_EQ(checked ? "" : checked.error(), row.error) << row.path;
  }
  std::filesystem::permissions(dir / "shut", std::filesystem::perms::owner_all);
}

TEST(Files, RegularFiles) {
  TempDir dir;
  ASSERT_TRUE(write_new_file(dir / "clip.mp4", "1"));
  std::filesystem::create_symlink(dir / "clip.mp4", dir / "link.mp4");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const struct {
    std::filesystem::path path;
    std::string error;  // empty: a regular file
  } rows[] = {
      {dir / "clip.mp4", ""},
      {dir / "link.mp4", ""},
      {dir / "c", "No such file or directory (os error 2)"},
      {dir.path(), "Is a directory (os error 21)"},
      {dir / "pipe", NOT_REGULAR_FILE},
  };
  for (const auto& row : rows) {
    const auto checked = check_regular_file(row.path);
    EXPECT_EQ(checked ? "" : checked.error(), row.error) << row.path;
  }
}

}  // namespace
}  // namespace kadrel
