#include "main/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "media_support.h"
#include "test_support.h"

extern char** environ;

namespace kadrel {
namespace {

TEST(CommandLine, GrammarMessages) {
  struct Row {
    std::vector<std::string> arguments;
    const char* error;  // nullptr: parses
  };
  const Row rows[] = {
      {{"--help"}, USAGE},
      {{"-preview", "b", "o", "r", "f"}, USAGE},
      {{"--PREVIEW", "b", "o", "r", "f"}, USAGE},
      {{"--preview\xFF"}, USAGE},
      {{"--preview"}, MISSING_BRIEF},
      {{"--preview", "brief"}, MISSING_FOLDER},
      {{"--preview", "brief", "out"}, MISSING_REFERENCE},
      {{"--preview", "\xC3(", "out", "ref"}, INVALID_BRIEF},
      {{"--preview", "brief", "out", "ref"}, nullptr},
      {{"--preview", "   ", "out", "ref", "a.mp4"}, nullptr},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    auto parsed = parse_command_line(rows[i].arguments);
    if (rows[i].error) {
      ASSERT_FALSE(parsed) << "row " << i;
      EXPECT_EQ(parsed.error(), rows[i].error) << "row " << i;
    } else {
      EXPECT_TRUE(parsed) << "row " << i;
    }
  }
}

TEST(CommandLine, OutputDirComesBeforeReferenceAndPathsAreKeptAsBytes) {
  const std::vector<std::string> arguments{"--preview", "Brief ", "out\xFF", "ref.mp4", "a.mp4", "b\xFE.mov"};
  auto request = parse_command_line(arguments);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->brief, "Brief ");
  EXPECT_EQ(request->output_dir.native(), "out\xFF");
  EXPECT_EQ(request->reference.native(), "ref.mp4");
  ASSERT_EQ(request->footage.size(), 2u);
  EXPECT_EQ(request->footage[1].native(), "b\xFE.mov");
}

struct Ran {
  int code;
  std::string out, err;
};

// Runs the real program with its standard streams captured in files.
// Standard output goes to `out` when given, to dir/stdout otherwise.
Ran run_kadrel(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
               const std::filesystem::path& out = {}) {
  std::vector<std::string> argv{KADREL_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::filesystem::path stdout_path = out.empty() ? dir / "stdout" : out;
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int status = 0;
  EXPECT_EQ(posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::read_file(dir / "stdout"),
          testing::read_file(dir / "stderr")};
}

TEST(CommandLine, ErrorsGoToStandardErrorWithExitCodeOne) {
  testing::TempDir dir;
  struct Row {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Row rows[] = {
      {{"--help"}, std::string(USAGE) + "\n"},
      {{"--preview"}, "Missing brief\n"},
      {{"--preview", "brief", dir.path().string(), (dir / "ref.mp4").string()},
       "Enter a short brief and choose 1\u201324 footage files.\n"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    Ran ran = run_kadrel(rows[i].arguments, dir.path());
    EXPECT_EQ(ran.code, 1) << "row " << i;
    EXPECT_EQ(ran.out, "") << "row " << i;
    EXPECT_EQ(ran.err, rows[i].err) << "row " << i;
  }
}

TEST(CommandLine, WithoutArgumentsABuildWithoutTheDesktopSaysSo) {
  if (KADREL_DESKTOP_BUILD) GTEST_SKIP() << "this build opens the desktop window without arguments";
  testing::TempDir dir;
  Ran ran = run_kadrel({}, dir.path());
  EXPECT_EQ(ran.code, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, std::string(NO_DESKTOP) + "\n");
}

TEST(CommandLine, ASuccessfulRunPrintsOnlyTheRunFolderOnStandardOutput) {
  const std::filesystem::path media = testing::shared_media("command_line");
  struct Row {
    const char* name;
    std::filesystem::path out;  // empty: a file
    int code;
    std::string last_err_line;  // empty: the elapsed line
  };
  const Row rows[] = {
      {"to a file", {}, 0, ""},
      {"to a full device", "/dev/full", 1, "No space left on device (os error 28)"},
  };
  for (const Row& row : rows) {
    testing::TempDir dir, output;
    Ran ran = run_kadrel({"--preview", "Morning coffee", output.path().string(), (media / "reference.mp4").string(),
                          (media / "clip.mp4").string()},
                         dir.path(), row.out);
    EXPECT_EQ(ran.code, row.code) << row.name << ": " << ran.err;

    std::vector<std::filesystem::path> folders(std::filesystem::directory_iterator(output.path()), {});
    ASSERT_EQ(folders.size(), 1u) << row.name;
    if (row.out.empty()) {
      EXPECT_EQ(ran.out, folders[0].string() + "\n") << row.name;
    }
    EXPECT_TRUE(std::filesystem::exists(folders[0] / "Ready.txt")) << row.name;

    std::vector<std::string> lines;
    std::istringstream err(ran.err);
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), row.last_err_line.empty() ? 8u : 9u) << row.name << ": " << ran.err;
    EXPECT_EQ(lines[0], "Measuring reference cuts and footage scenes") << row.name;
    EXPECT_EQ(lines[1], "Preparing the five editorial briefs") << row.name;
    EXPECT_TRUE(lines[7].starts_with("Elapsed ") && lines[7].ends_with(" ms")) << row.name << ": " << lines[7];
    if (!row.last_err_line.empty()) {
      EXPECT_EQ(lines[8], row.last_err_line) << row.name;
    }
    EXPECT_TRUE(ran.err.ends_with("\n")) << row.name;
  }
}

}  // namespace
}  // namespace kadrel
