#include "system/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "system/file_copy.h"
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

TEST(Files, AVersionChangesWithEveryWriteEvenWhenTheTimeIsSetBack) {
  TempDir dir;
  const auto path = dir / "clip.mov";
  ASSERT_TRUE(write_new_file(path, "first"));
  const auto first = file_version(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 5u);
  ASSERT_TRUE(write_file(path, "other"));
  const timespec times[2] = {{first->modified.seconds, first->modified.nanoseconds},
                             {first->modified.seconds, first->modified.nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const auto second = file_version(path);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->modified, first->modified);
  EXPECT_EQ(second->size, first->size);
  EXPECT_NE(*second, *first);  // the change time moved on
  auto fd = open_for_reading(path);
  ASSERT_TRUE(fd);
  EXPECT_EQ(*file_version(fd->get()), *second);
}

TEST(Files, FoldersAreMadeWithTheirParentsAndListed) {
  TempDir dir;
  ASSERT_TRUE(create_folders(dir / "a" / "b" / "c", 0700));
  ASSERT_TRUE(create_folders(dir / "a" / "b" / "c", 0700));
  struct stat s {};
  ASSERT_EQ(::stat((dir / "a" / "b").c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0700u);
  ASSERT_TRUE(write_new_file(dir / "a" / "file", "12"));
  EXPECT_EQ(create_folders(dir / "a" / "file" / "d", 0700).error(), "Not a directory (os error 20)");
  auto entries = folder_entries(dir / "a");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  std::map<std::string, FileStatus> by_name;
  for (const auto& entry : *entries) by_name[entry.name] = entry.status;
  EXPECT_EQ(by_name["b"].type, S_IFDIR);
  EXPECT_EQ(by_name["file"].size, 2u);
  EXPECT_EQ(folder_entries(dir / "none").error(), "No such file or directory (os error 2)");
  auto private_folder = create_private_folder(dir.path(), "run-");
  ASSERT_TRUE(private_folder);
  EXPECT_TRUE(private_folder->filename().string().starts_with("run-"));
}

TEST(Files, BytesCopiedFromAnOffsetLandAtTheTargetsPosition) {
  TempDir dir;
  std::string source_bytes;
  for (int i = 0; i < 50'000; ++i) source_bytes += static_cast<char>('a' + i % 26);
  ASSERT_TRUE(write_new_file(dir / "source", source_bytes));
  auto source = open_for_reading(dir / "source");
  ASSERT_TRUE(source);
  for (auto copy : {copy_file_bytes, copy_by_reading}) {
    std::filesystem::remove(dir / "target");
    auto target = create_new_for_writing(dir / "target");
    ASSERT_TRUE(target);
    ASSERT_TRUE(write_all(target->get(), "<"));
    ASSERT_TRUE(copy(source->get(), 7, 40'000, target->get()));
    ASSERT_TRUE(write_all(target->get(), ">"));
    EXPECT_EQ(*file_position(target->get()), 40'002u);
    EXPECT_EQ(*read_whole_file(dir / "target"), "<" + source_bytes.substr(7, 40'000) + ">");
    EXPECT_EQ(copy(source->get(), 49'990, 20, target->get()).error(), SOURCE_ENDED_EARLY);
  }
}

TEST(Files, ReadsAndWritesAtAnOffsetLeaveThePositionAlone) {
  TempDir dir;
  auto file = create_new_for_writing(dir / "f");
  ASSERT_TRUE(file);
  ASSERT_TRUE(write_all_at(file->get(), 4, "tail"));
  ASSERT_TRUE(write_all_at(file->get(), 0, "head"));
  EXPECT_EQ(*file_position(file->get()), 0u);
  EXPECT_EQ(*read_whole_file(dir / "f"), "headtail");
  auto reading = open_for_reading(dir / "f");
  char buffer[16];
  EXPECT_EQ(*read_at(reading->get(), 2, std::span<char>(buffer, sizeof buffer)), 6u);
  EXPECT_EQ(std::string(buffer, 6), "adtail");
  ASSERT_TRUE(rename_file(dir / "f", dir / "g"));
  EXPECT_TRUE(remove_file(dir / "g"));
  EXPECT_EQ(remove_file(dir / "g").error(), "No such file or directory (os error 2)");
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
