#include "media/tool_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "common/files.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::TempDir;
using testing::write_script;

TEST(ToolLookup, FirstRegularFileInFolderOrderWins) {
  TempDir dir;
  const auto first = dir / "first", second = dir / "second";
  std::filesystem::create_directories(first);
  write_script(second, "ffmpeg", "exit 0\n");

  struct Row {
    const char* setup;
    std::filesystem::path expected;
  };
  // Row 0: only the second folder has it. Row 1: a directory of that name does not count.
  // Row 2: a real file in the first folder wins.
  const Row rows[] = {{"", second / "ffmpeg"}, {"dir", second / "ffmpeg"}, {"file", first / "ffmpeg"}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::filesystem::remove_all(first / "ffmpeg");
    if (std::string(rows[i].setup) == "dir") std::filesystem::create_directory(first / "ffmpeg");
    if (std::string(rows[i].setup) == "file") write_script(first, "ffmpeg", "exit 0\n");
    ToolRunner tools({first, second});
    auto command = tools.ffmpeg_command();
    ASSERT_TRUE(command) << "row " << i;
    EXPECT_EQ(command->program, rows[i].expected) << "row " << i;
    EXPECT_EQ(command->arguments,
              (std::vector<std::string>{"-v", "error", "-protocol_whitelist", "file", "-nostdin", "-n"}))
        << "row " << i;
  }
}

TEST(ToolLookup, MissingToolAsksForFfmpeg) {
  TempDir dir;
  ToolRunner tools({dir / "nothing-here", dir.path()});
  auto command = tools.tool_command("ffprobe");
  ASSERT_FALSE(command);
  EXPECT_EQ(command.error(), "Install FFmpeg with Homebrew first (brew install ffmpeg).");
}

TEST(ToolLookup, FollowsLinksToTheProgram) {
  TempDir dir;
  auto real = write_script(dir / "real", "ffprobe", "exit 0\n");
  std::filesystem::create_directories(dir / "bin");
  std::filesystem::create_symlink(real, dir / "bin" / "ffprobe");
  ToolRunner tools({dir / "bin"});
  auto command = tools.tool_command("ffprobe");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->program, dir / "bin" / "ffprobe");
  EXPECT_EQ(command->arguments, (std::vector<std::string>{"-v", "error", "-protocol_whitelist", "file"}));
}

ToolCommand script_command(const TempDir& dir, std::string_view body) {
  ToolCommand command;
  command.program = write_script(dir.path(), "tool", body);
  return command;
}

TEST(RunTool, FailureQuotesTheLast650CharactersOfStandardError) {
  TempDir dir;
  // 1,000 two-byte characters then 1,000 ASCII ones: the tail is counted in characters, not bytes.
  auto command = script_command(dir,
                                "i=0; while [ $i -lt 1000 ]; do printf '\\303\\251' >&2; i=$((i+1)); done\n"
                                "i=0; while [ $i -lt 349 ]; do printf 'x' >&2; i=$((i+1)); done\n"
                                "echo 'some output'; printf 'end\\n' >&2; exit 1\n");
  auto result = run_tool(command);
  ASSERT_FALSE(result);
  std::string tail;
  for (int i = 0; i < 646 - 349; ++i) tail += "\xC3\xA9";
  tail += std::string(349, 'x') + "end\n";
  EXPECT_EQ(result.error(), command.program.string() + " failed: " + tail);
}

TEST(RunTool, OutcomesTable) {
  struct Row {
    const char* body;
    bool succeeds;
    const char* expected;  // standard output on success, the message after "failed: " otherwise
  };
  const Row rows[] = {
      {"echo warning >&2; printf 'out'; exit 0\n", true, "out"},
      {"kill -9 $$\n", false, ""},
      {"printf 'bad\\n' >&2; exit 3\n", false, "bad\n"},
      {"cat; printf done\n", true, "done"},  // standard input is empty, not the terminal
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    TempDir dir;
    auto command = script_command(dir, rows[i].body);
    auto result = run_tool(command);
    ASSERT_EQ(result.has_value(), rows[i].succeeds) << "row " << i;
    if (rows[i].succeeds)
      EXPECT_EQ(*result, rows[i].expected) << "row " << i;
    else
      EXPECT_EQ(result.error(), command.program.string() + " failed: " + rows[i].expected) << "row " << i;
  }
}

TEST(RunTool, FailureMessageReplacesBytesThatAreNotUtf8) {
  TempDir dir;
  ToolCommand command;
  command.program = write_script(dir / "tools\xff", "tool", "printf 'bad \\377 byte\\n' >&2; exit 1\n");
  auto result = run_tool(command);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (dir / "tools\xEF\xBF\xBD" / "tool").string() + " failed: bad \xEF\xBF\xBD byte\n");
}

TEST(RunTool, DrainsMegabytesOnBothStreamsAtOnce) {
  TempDir dir;
  auto command = script_command(dir,
                                "head -c 3000000 /dev/zero | tr '\\0' e >&2 &\n"
                                "head -c 5000000 /dev/zero | tr '\\0' o\n"
                                "wait\n");
  auto result = run_tool(command);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->size(), 5000000u);
}

TEST(RunTool, StartFailureIsTheSystemsText) {
  TempDir dir;
  ToolCommand command;
  command.program = dir / "missing-tool";
  auto result = run_tool(command);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
}

TEST(RunTool, RedirectionsAndNoInheritedDescriptors) {
  TempDir dir;
  // An unrelated open descriptor (as another job's pipe would be) must not reach the child.
  UniqueFd unrelated(::open((dir / "other").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
  UniqueFd input(::open((dir / "in").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600));
  ASSERT_TRUE(write_all(input.get(), "from file"));
  ::lseek(input.get(), 0, SEEK_SET);
  UniqueFd output(::open((dir / "out").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));

  // No pipeline in the script: the shell's own pipe ends would show up while it runs.
  auto command = script_command(dir, "cat; ls /proc/$$/fd\n");
  command.stdin_fd = input.get();
  command.stdout_fd = output.get();
  auto result = run_tool(command);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, "");
  const std::string written = testing::read_file(dir / "out");
  EXPECT_EQ(written.substr(0, 9), "from file");
  std::istringstream listed(written.substr(9));
  std::set<int> child_fds;
  for (int fd; listed >> fd;) child_fds.insert(fd);
  EXPECT_TRUE(child_fds.contains(0) && child_fds.contains(1) && child_fds.contains(2));
  // None of this process's own descriptors reaches the child under its own number.
  for (int fd : {unrelated.get(), input.get(), output.get()})
    EXPECT_FALSE(child_fds.contains(fd)) << "descriptor " << fd << " leaked: " << written.substr(9);
}

}  // namespace
}  // namespace kadrel
