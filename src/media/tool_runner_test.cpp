#include "media/tool_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include "system/files.h"
#include "system/child_registry.h"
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

TEST(ToolLookup, MissingToolAsksForFfmpegTheWayThisSystemInstallsIt) {
  TempDir dir;
  ToolRunner tools({dir / "nothing-here", dir.path()});
  auto command = tools.tool_command("ffprobe");
  ASSERT_FALSE(command);
#if defined(__APPLE__)
  EXPECT_EQ(command.error(), "Install FFmpeg with Homebrew first (brew install ffmpeg).");
#else
  EXPECT_EQ(command.error(), "Install FFmpeg first (sudo apt install ffmpeg).");
#endif
}

TEST(ToolLookup, FixedFoldersThenPathUnlessOneFolderIsNamed) {
  using Folders = std::vector<std::filesystem::path>;
  const Folders fixed{"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"};
  auto then = [&](Folders more) {
    Folders all = fixed;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  struct Row {
    const char* ffmpeg_dir;
    const char* path;
    Folders expected;
  };
  const Row rows[] = {
      {nullptr, nullptr, fixed},
      {nullptr, "", fixed},
      {"", "/opt/ffmpeg/bin", then({"/opt/ffmpeg/bin"})},
      {nullptr, "/home/me/bin:/usr/bin:/snap/bin", then({"/home/me/bin", "/snap/bin"})},
      // Empty and relative entries would search the current folder: left out.
      {nullptr, ":bin:./tools:/a::/b:", then({"/a", "/b"})},
      {"/srv/ffmpeg-7", "/home/me/bin", {"/srv/ffmpeg-7"}},
      {"relative/tools", nullptr, {"relative/tools"}},
  };
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(tool_folders(rows[i].ffmpeg_dir, rows[i].path), rows[i].expected) << "row " << i;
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
    const char* expected;  // standard output on success, the message after the program otherwise
  };
  const Row rows[] = {
      {"echo warning >&2; printf 'out'; exit 0\n", true, "out"},
      {"kill -9 $$\n", false, " was killed by signal 9"},
      {"printf 'dying\\n' >&2; kill -15 $$\n", false, " failed: dying\n"},
      {"printf 'bad\\n' >&2; exit 3\n", false, " failed: bad\n"},
      {"exit 4\n", false, " exited with status 4"},
      {"cat; printf done\n", true, "done"},  // standard input is empty, not the terminal
      // FFmpeg 5.1 exits with 0 when a full disk stops it writing the file's end.
      {"printf 'Error writing trailer of a.mp4: No space left on device\\n' >&2; exit 0\n", false,
       " failed: Error writing trailer of a.mp4: No space left on device\n"},
      {"printf 'Error closing file pipe:1: No space left on device\\n' >&2; exit 0\n", false,
       " failed: Error closing file pipe:1: No space left on device\n"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    TempDir dir;
    auto command = script_command(dir, rows[i].body);
    auto result = run_tool(command);
    ASSERT_EQ(result.has_value(), rows[i].succeeds) << "row " << i;
    if (rows[i].succeeds)
      EXPECT_EQ(*result, rows[i].expected) << "row " << i;
    else
      EXPECT_EQ(result.error(), command.program.string() + rows[i].expected) << "row " << i;
  }
}

// FFmpeg 5.1 exits with 0 when the disk fills as it finishes a file; the run must
// still fail, and with the system's own words.
TEST(RunTool, AFullDiskIsAFailureThatSaysSo) {
  TempDir dir;
  const auto source = dir / "source.mp4", small = dir / "small";
  testing::ffmpeg_generate({"-f", "lavfi", "-i", "testsrc=s=640x360:r=30:d=5", "-c:v", "libx264", "-preset",
                            "veryfast", source.string()});
  std::filesystem::create_directory(small);
  // A 24 KiB file system of the child's own, mounted in a namespace only it sees.
  ToolCommand namespaces{"/usr/bin/unshare", {"-rm", "true"}};
  if (!std::filesystem::exists(namespaces.program) || !run_tool(namespaces))
    GTEST_SKIP() << "no user and mount namespaces here for a small full file system";
  auto ffmpeg = ToolRunner().ffmpeg_command();
  ASSERT_TRUE(ffmpeg) << ffmpeg.error();
  ToolCommand command{"/usr/bin/unshare",
                      {"-rm", "sh", "-c",
                       "mount -t tmpfs -o size=24k tmpfs \"$0\" && exec \"$1\" -v error -nostdin -n -i \"$2\" "
                       "-c copy \"$0/out.mp4\"",
                       small.string(), ffmpeg->program.string(), source.string()}};
  auto result = run_tool(command);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("No space left on device"), std::string::npos) << result.error();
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

// While alive, this process's own descriptor `number` writes to (or reads from) a file.
class OwnStreamInFile {
 public:
  OwnStreamInFile(int number, const std::filesystem::path& file, std::string_view content = "")
      : number_(number), saved_(::fcntl(number, F_DUPFD_CLOEXEC, 3)) {
    EXPECT_TRUE(write_file(file, content));
    UniqueFd opened(::open(file.c_str(), O_RDWR | O_CLOEXEC));
    EXPECT_EQ(::dup2(opened.get(), number), number);
  }
  ~OwnStreamInFile() { ::dup2(saved_.get(), number_); }

 private:
  int number_;
  UniqueFd saved_;
};

TEST(RunTool, EachStreamByMode) {
  using Mode = ChildStream::Mode;
  struct Row {
    const char* name;
    Mode input, output, error;
    const char* expected_output;  // captured standard output
    const char* own_input;        // what this process's descriptor 0 reads while the child runs
    const char* own_output;       // what lands in this process's descriptor 1
    const char* own_error;        // what lands in this process's descriptor 2
    const char* given_file;       // the file of the given descriptor afterwards (it appends)
  };
  // The child reads its input, then writes "o" on standard output and "e" on standard error.
  const Row rows[] = {
      {"defaults", Mode::Null, Mode::Captured, Mode::Captured, "[]o", "mine", "", "", "given"},
      {"inherited", Mode::Inherited, Mode::Inherited, Mode::Inherited, "", "mine", "[mine]o", "e", "given"},
      {"null", Mode::Null, Mode::Null, Mode::Null, "", "mine", "", "", "given"},
      {"given", Mode::Descriptor, Mode::Descriptor, Mode::Captured, "", "mine", "", "", "given[given]o"},
      {"error given", Mode::Null, Mode::Captured, Mode::Descriptor, "[]o", "mine", "", "", "givene"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    auto command = script_command(dir, "printf '[%s]' \"$(cat)\"; printf o; printf e >&2\n");
    write_file(dir / "given", "given");
    UniqueFd given(::open((dir / "given").c_str(), O_RDWR | O_APPEND | O_CLOEXEC));
    auto mode = [&](Mode m) { return m == Mode::Descriptor ? ChildStream::given(given.get()) : ChildStream{m, -1}; };
    command.input = mode(row.input);
    command.output = mode(row.output);
    command.error = mode(row.error);
    std::expected<ToolExit, std::string> ended;
    {
      OwnStreamInFile in(0, dir / "own-in", row.own_input), out(1, dir / "own-out"), err(2, dir / "own-err");
      ended = start_and_wait(command);
    }
    ASSERT_TRUE(ended) << row.name << ": " << ended.error();
    EXPECT_TRUE(ended->succeeded()) << row.name;
    EXPECT_EQ(ended->standard_output, row.expected_output) << row.name;
    EXPECT_EQ(ended->standard_error, row.error == Mode::Captured ? "e" : "") << row.name;
    EXPECT_EQ(testing::read_file(dir / "own-out"), row.own_output) << row.name;
    EXPECT_EQ(testing::read_file(dir / "own-err"), row.own_error) << row.name;
    EXPECT_EQ(testing::read_file(dir / "given"), row.given_file) << row.name;
  }
}

TEST(RunTool, AStreamGivenAnotherStandardNumberGoesThere) {
  TempDir dir;
  // Standard error sent to this process's standard output, as "2>&1" would: the
  // child's own new standard output must not take its place.
  auto command = script_command(dir, "printf o; printf e >&2\n");
  command.error = ChildStream::given(STDOUT_FILENO);
  std::expected<ToolExit, std::string> ended;
  {
    OwnStreamInFile out(1, dir / "own-out");
    ended = start_and_wait(command);
  }
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_EQ(ended->standard_output, "o");
  EXPECT_EQ(testing::read_file(dir / "own-out"), "e");
}

TEST(RunTool, AChildGetsSigpipeBackAndNoBlockedSignals) {
  TempDir dir;
  // As the program itself runs: SIGPIPE ignored, and here SIGTERM blocked in this thread too.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
  sigset_t term, old_mask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &old_mask), 0);
  // The shell becomes grep, so what it reads is what the child was given, not the
  // shell's own mask of a moment when it starts a command.
  auto command = script_command(dir, "exec grep -E '^Sig(Blk|Ign):' /proc/self/status\n");
  auto output = run_tool(command);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_TRUE(output) << output.error();
  std::istringstream lines(*output);
  std::string name, hex;
  while (lines >> name >> hex) {
    const unsigned long long mask = std::stoull(hex, nullptr, 16);
    if (name == "SigBlk:") {
      EXPECT_EQ(mask, 0u) << *output;
    } else {
      EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE still ignored: " << *output;
    }
  }
}

// A signal to our process group (Ctrl-C on a terminal, a script's kill) must not
// reach a child: FFmpeg would die of it on its own handler, whatever we ignore.
TEST(RunTool, AChildLeadsAProcessGroupOfItsOwnInOurSession) {
  TempDir dir;
  // The shell becomes cat, whose own status line is read: "pid (cat) state parent group session ...".
  auto output = run_tool(script_command(dir, "exec cat /proc/self/stat\n"));
  ASSERT_TRUE(output) << output.error();
  const std::size_t name_end = output->rfind(')');
  ASSERT_NE(name_end, std::string::npos) << *output;
  std::istringstream fields(output->substr(name_end + 2));
  std::string state;
  long parent = 0, group = 0, session = 0;
  fields >> state >> parent >> group >> session;
  EXPECT_EQ(group, std::stol(*output)) << *output;
  EXPECT_NE(group, static_cast<long>(::getpgrp())) << *output;
  EXPECT_EQ(session, static_cast<long>(::getsid(0))) << "only a detached child leaves our session: " << *output;
  EXPECT_EQ(parent, static_cast<long>(::getpid())) << *output;
}

TEST(RunTool, StandardInputCannotBeCaptured) {
  TempDir dir;
  auto command = script_command(dir, "exit 0\n");
  command.input = ChildStream::captured();
  auto ended = start_and_wait(command);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error(), INPUT_NOT_CAPTURED);
}

// True once /proc no longer lists the process (ended and reaped), within five seconds.
bool vanishes(const std::string& pid) {
  for (int i = 0; i < 500; ++i) {
    if (!std::filesystem::exists("/proc/" + pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(StartDetached, ReturnsAtOnceAndTheChildIsReaped) {
  TempDir dir;
  const auto marker = dir / "done";
  // The child waits until the test lets it go, so the call cannot have waited for it.
  auto command = script_command(dir, "while [ ! -e '" + (dir / "go").string() + "' ]; do sleep 0.01; done\n"
                                     "echo $$ > '" + marker.string() + ".tmp'; mv '" + marker.string() + ".tmp' '" +
                                     marker.string() + "'\n");
  command.output = ChildStream::null();
  command.error = ChildStream::inherited();
  ASSERT_TRUE(start_detached(command));
  EXPECT_EQ(live_children().live(), 0u) << "a detached child is not one to end on a stop";
  ASSERT_TRUE(write_file(dir / "go", ""));
  for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string pid = testing::read_file(marker);
  ASSERT_FALSE(pid.empty());
  pid.pop_back();
  EXPECT_TRUE(vanishes(pid)) << "left as a zombie: " << pid;
}

TEST(StartDetached, RefusesCapturedStreams) {
  TempDir dir;
  auto command = script_command(dir, "exit 0\n");
  command.output = ChildStream::null();  // standard error is still captured
  auto started = start_detached(command);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), DETACHED_NOT_CAPTURED);
}

TEST(RunTool, ARunnersCommandsStartInItsGroup) {
  TempDir dir;
  write_script(dir.path(), "ffprobe", "echo probed\n");
  auto group = std::make_shared<ChildGroup>();
  const ToolRunner tools(std::vector<std::filesystem::path>{dir.path()}, group);
  auto command = tools.tool_command("ffprobe");
  ASSERT_TRUE(command) << command.error();
  EXPECT_EQ(command->group, group);
  EXPECT_EQ(*run_tool(*command), "probed\n");
  EXPECT_FALSE(tools.cancelled());
  ASSERT_TRUE(group->cancel());
  EXPECT_TRUE(tools.cancelled());
  auto refused = run_tool(*tools.tool_command("ffprobe"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), CANCELLED);
  EXPECT_FALSE(ToolRunner({dir.path()}).tool_command("ffprobe")->group) << "a runner of no group";
}

TEST(ChildRegistryStop, EndsEveryChildAndRefusesNewOnes) {
  TempDir dir;
  ChildRegistry registry;
  const StandardStreams streams{};
  struct Row {
    const char* body;
    int ended_by;
  };
  // One child ends on the polite request; the other ignores it and is killed after the grace.
  const Row rows[] = {{"exec sleep 30\n", SIGTERM}, {"trap '' TERM; exec sleep 30\n", SIGKILL}};
  std::vector<std::thread> owners;
  std::vector<ProgramEnd> ends(std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto script = write_script(dir.path(), "child" + std::to_string(i), rows[i].body);
    auto child = registry.start(script, {}, streams, ChildTracking::Owned);
    ASSERT_TRUE(child) << child.error();
    owners.emplace_back([&, i, pid = *child] {
      auto ended = registry.wait(pid);
      if (ended) ends[i] = *ended;
    });
  }
  EXPECT_EQ(registry.live(), 2u);
  // Let the second shell set its trap before the stop arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto begun = std::chrono::steady_clock::now();
  registry.stop_all(std::chrono::milliseconds(300), std::chrono::seconds(10));
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10));
  EXPECT_EQ(registry.live(), 0u);
  for (auto& owner : owners) owner.join();
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_FALSE(ends[i].exited_normally) << "row " << i;
    EXPECT_EQ(ends[i].status, rows[i].ended_by) << "row " << i;
  }
  EXPECT_TRUE(registry.stopping());
  auto refused = registry.start(dir / "child0", {}, streams, ChildTracking::Owned);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), STOPPING);
}

}  // namespace
}  // namespace kadrel
