#include "cli/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>
#include <utility>

#include "cache/cache_settings.h"
#include "copy/platforms.h"
#include "system/files.h"
#include "system/child_door.h"
#include "media_support.h"
#include "test_support.h"

namespace kadrel {
namespace {

TEST(CommandLine, GrammarMessages) {
  struct Row {
    std::vector<std::string> arguments;
    const char* error;  // nullptr: parses
    int status = EXIT_ERROR;
  };
  const std::string unknown = std::string("\n") + USAGE;
  const std::string preview_ff = UNKNOWN_OPTION + std::string("--preview\uFFFD'") + unknown;
  const std::string wrong_case = UNKNOWN_OPTION + std::string("--PREVIEW'") + unknown;
  const std::string single_dash = UNKNOWN_OPTION + std::string("-preview'") + unknown;
  const std::string bogus = UNKNOWN_OPTION + std::string("--bogus'") + unknown;
  const std::string short_one = UNKNOWN_OPTION + std::string("-x'") + unknown;
  const Row rows[] = {
      {{"-preview", "b", "o", "r", "f"}, single_dash.c_str(), EXIT_UNKNOWN_OPTION},
      {{"--PREVIEW", "b", "o", "r", "f"}, wrong_case.c_str(), EXIT_UNKNOWN_OPTION},
      {{"--preview\xFF"}, preview_ff.c_str(), EXIT_UNKNOWN_OPTION},
      {{"--bogus"}, bogus.c_str(), EXIT_UNKNOWN_OPTION},
      {{"--preview", "brief", "-x", "ref"}, short_one.c_str(), EXIT_UNKNOWN_OPTION},
      {{"--preview", "brief", "out", "ref", "--bogus"}, bogus.c_str(), EXIT_UNKNOWN_OPTION},
      {{"preview", "b", "o", "r", "f"}, USAGE},
      {{"\xFF"}, USAGE},
      {{"-"}, USAGE},
      {{"--", "--preview", "b", "o", "r"}, USAGE},
      {{"brief", "--preview", "o", "r"}, USAGE},
      {{"--preview"}, MISSING_BRIEF},
      {{"--preview", "--"}, MISSING_BRIEF},
      {{"--preview", "brief"}, MISSING_FOLDER},
      {{"--preview", "brief", "out"}, MISSING_REFERENCE},
      {{"--preview", "--", "brief", "out"}, MISSING_REFERENCE},
      {{"--preview", "\xC3(", "out", "ref"}, INVALID_BRIEF},
      {{"--preview", "brief", "out", "ref"}, nullptr},
      {{"--preview", "   ", "out", "ref", "a.mp4"}, nullptr},
      {{"--preview", "-", "out", "ref"}, nullptr},
      {{"--preview", "--", "-my brief", "--out", "-ref.mp4", "--", "-a.mp4"}, nullptr},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    auto parsed = parse_command_line(rows[i].arguments);
    if (rows[i].error) {
      ASSERT_FALSE(parsed) << "row " << i;
      EXPECT_EQ(parsed.error().message, rows[i].error) << "row " << i;
      EXPECT_EQ(parsed.error().exit_status, rows[i].status) << "row " << i;
    } else {
      ASSERT_TRUE(parsed) << "row " << i << ": " << parsed.error().message;
      EXPECT_EQ(parsed->kind, Command::Kind::Run) << "row " << i;
    }
  }
}

TEST(CommandLine, HelpAndVersionWinWhereverTheyComeBeforeTheEndOfOptions) {
  struct Row {
    std::vector<std::string> arguments;
    Command::Kind kind;
  };
  const Row rows[] = {
      {{"--help"}, Command::Kind::Help},
      {{"-h"}, Command::Kind::Help},
      {{"--version"}, Command::Kind::Version},
      {{"--preview", "brief", "--help"}, Command::Kind::Help},
      {{"anything", "-h"}, Command::Kind::Help},
      {{"--version", "--bogus"}, Command::Kind::Version},
      {{"--help", "--version"}, Command::Kind::Help},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    auto parsed = parse_command_line(rows[i].arguments);
    ASSERT_TRUE(parsed) << "row " << i << ": " << parsed.error().message;
    EXPECT_EQ(parsed->kind, rows[i].kind) << "row " << i;
  }
  // After "--" they are the run's: here the brief and the output folder.
  auto run = parse_command_line(std::vector<std::string>{"--preview", "--", "--help", "--version", "ref"});
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_EQ(run->kind, Command::Kind::Run);
  EXPECT_EQ(run->request.brief, "--help");
  EXPECT_EQ(run->request.output_dir, "--version");
  // An unknown option before them decides first.
  auto unknown = parse_command_line(std::vector<std::string>{"--bogus", "--help"});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().exit_status, EXIT_UNKNOWN_OPTION);
}

TEST(CommandLine, OutputDirComesBeforeReferenceAndPathsAreKeptAsBytes) {
  const std::vector<std::string> arguments{"--preview", "Brief ", "out\xFF", "ref.mp4", "a.mp4", "b\xFE.mov"};
  auto parsed = parse_command_line(arguments);
  ASSERT_TRUE(parsed);
  const RunRequest& request = parsed->request;
  EXPECT_EQ(request.brief, "Brief ");
  EXPECT_EQ(request.output_dir.native(), "out\xFF");
  EXPECT_EQ(request.reference.native(), "ref.mp4");
  ASSERT_EQ(request.footage.size(), 2u);
  EXPECT_EQ(request.footage[1].native(), "b\xFE.mov");
}

TEST(CommandLine, TheEndOfOptionsLetsTheBriefAndThePathsStartWithADash) {
  const std::vector<std::string> arguments{"--preview", "--", "-my brief", "-out", "--", "-a.mp4"};
  auto parsed = parse_command_line(arguments);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->request.brief, "-my brief");
  EXPECT_EQ(parsed->request.output_dir, "-out");
  EXPECT_EQ(parsed->request.reference, "--");
  EXPECT_EQ(parsed->request.footage, (std::vector<std::filesystem::path>{"-a.mp4"}));
}

struct Ran {
  int code;
  std::string out, err;
};

// Runs the real program with its standard streams captured in files.
// Standard output goes to `out` when given, to dir/stdout otherwise.
Ran run_kadrel(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
               const std::filesystem::path& out = {}) {
  const std::filesystem::path stdout_path = out.empty() ? dir / "stdout" : out;
  UniqueFd out_fd(::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  UniqueFd err_fd(::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  EXPECT_TRUE(out_fd.valid() && err_fd.valid());
  ToolCommand command{KADREL_BINARY, arguments};
  command.output = ChildStream::given(out_fd.get());
  command.error = ChildStream::given(err_fd.get());
  auto ended = start_and_wait(command);
  EXPECT_TRUE(ended) << ended.error();
  return {ended && ended->exited_normally ? ended->status : -1, testing::read_file(dir / "stdout"),
          testing::read_file(dir / "stderr")};
}

TEST(CommandLine, ErrorsGoToStandardErrorWithTheirExitCodes) {
  testing::TempDir dir;
  struct Row {
    std::vector<std::string> arguments;
    int code;
    std::string err;
  };
  const Row rows[] = {
      {{"--preview"}, 1, "Missing brief\n"},
      {{"-preview"}, 2, "kadrel: unrecognized option '-preview'\n" + std::string(USAGE) + "\n"},
      {{"--bogus", "--help"}, 2, "kadrel: unrecognized option '--bogus'\n" + std::string(USAGE) + "\n"},
      {{"help"}, 1, std::string(USAGE) + "\n"},
      {{"--preview", "brief", dir.path().string(), (dir / "ref.mp4").string()},
       1,
       "Enter a short brief and choose 1\u201324 footage files.\n"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    Ran ran = run_kadrel(rows[i].arguments, dir.path());
    EXPECT_EQ(ran.code, rows[i].code) << "row " << i;
    EXPECT_EQ(ran.out, "") << "row " << i;
    EXPECT_EQ(ran.err, rows[i].err) << "row " << i;
  }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutputWithExitCodeZero) {
  testing::TempDir dir;
  struct Row {
    std::vector<std::string> arguments;
    std::string out;
  };
  const Row rows[] = {
      {{"--help"}, HELP},
      {{"-h"}, HELP},
      {{"--preview", "brief", "--help"}, HELP},
      {{"--version"}, "kadrel " KADREL_PROJECT_VERSION "\n"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    Ran ran = run_kadrel(rows[i].arguments, dir.path());
    EXPECT_EQ(ran.code, 0) << "row " << i;
    EXPECT_EQ(ran.out, rows[i].out) << "row " << i;
    EXPECT_EQ(ran.err, "") << "row " << i;
  }
  EXPECT_TRUE(std::string(HELP).starts_with(std::string(USAGE) + "\n"));
  // Help that cannot be printed is an error like any other.
  Ran full = run_kadrel({"--help"}, dir.path(), "/dev/full");
  EXPECT_EQ(full.code, 1);
  EXPECT_EQ(full.err, "No space left on device (os error 28)\n");
}

TEST(CommandLine, ACacheSettingItCannotReadEndsTheRunBeforeItStarts) {
  testing::TempDir dir;
  struct Row {
    const char* variable;
    const char* value;
    std::string err;
  };
  const Row rows[] = {
      {"KADREL_CACHE", "maybe", std::string(BAD_CACHE_SWITCH) + "\n"},
      {"KADREL_CACHE_MAX", "lots", std::string(BAD_CACHE_LIMIT) + "\n"},
  };
  const testing::EnvironmentSetting folder("KADREL_CACHE_DIR", (dir / "cache").c_str());
  for (const Row& row : rows) {
    const testing::EnvironmentSetting on("KADREL_CACHE", "on");
    const testing::EnvironmentSetting setting(row.variable, row.value);
    Ran ran = run_kadrel({"--preview", "brief", dir.path().string(), (dir / "ref.mp4").string(),
                          (dir / "clip.mp4").string()},
                         dir.path());
    EXPECT_EQ(ran.code, 1) << row.variable;
    EXPECT_EQ(ran.out, "") << row.variable;
    EXPECT_EQ(ran.err, row.err) << row.variable;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "only stdout and stderr";
}

TEST(CommandLine, WithoutArgumentsABuildWithoutTheDesktopSaysSo) {
  if (KADREL_DESKTOP_BUILD) GTEST_SKIP() << "this build opens the desktop window without arguments";
  testing::TempDir dir;
  Ran ran = run_kadrel({}, dir.path());
  EXPECT_EQ(ran.code, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, std::string(NO_DESKTOP) + "\n");
}

TEST(CommandLine, AWindowThatCannotOpenSaysWhyAndExitsWithOne) {
  if (!KADREL_DESKTOP_BUILD) GTEST_SKIP() << "this build has no desktop window";
  testing::TempDir dir;
  // The program alone, without the module beside it or in the installed tree's folder.
  const std::filesystem::path root = *canonical_path(dir.path()) / "alone";
  std::filesystem::create_directories(root / "bin");
  const std::filesystem::path alone = root / "bin" / "kadrel";
  std::filesystem::copy_file(KADREL_BINARY, alone);
  const testing::EnvironmentSetting no_x("DISPLAY", std::nullopt), no_wayland("WAYLAND_DISPLAY", std::nullopt);
  struct Row {
    const char* name;
    std::filesystem::path program;
    std::string err;
  };
  const Row rows[] = {
      {"no display", KADREL_BINARY, "Could not open Kadrel: no display\n"},
      {"no module", alone,
       "Could not open Kadrel: the desktop module is missing; looked for " +
           (root / "bin" / KADREL_MODULE_FOLDER / "kadrel-desktop.so").lexically_normal().string() + " and " + (root / "bin" / "kadrel-desktop.so").string() +
           "\n"},
  };
  for (const Row& row : rows) {
    UniqueFd out_fd(::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    UniqueFd err_fd(::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ToolCommand command{row.program, {}};
    command.output = ChildStream::given(out_fd.get());
    command.error = ChildStream::given(err_fd.get());
    auto ended = start_and_wait(command);
    ASSERT_TRUE(ended) << row.name << ": " << ended.error();
    EXPECT_TRUE(ended->exited_normally && ended->status == 1) << row.name << ": " << ended->status;
    EXPECT_EQ(testing::read_file(dir / "stdout"), "") << row.name;
    EXPECT_EQ(testing::read_file(dir / "stderr"), row.err) << row.name;
  }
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

// A reference and a clip small enough for whole runs of the program.
struct RunInputs {
  testing::TempDir media;
  RunInputs() {
    testing::make_video(media / "reference.mp4", {"red", "blue"}, 1.0, 160, 90, false);
    testing::make_video(media / "clip.mp4", {"green"}, 2.0);
  }
  std::vector<std::string> arguments(const std::filesystem::path& output) const {
    return {"--preview", "Morning coffee", output.string(), (media / "reference.mp4").string(),
            (media / "clip.mp4").string()};
  }
};

TEST(CommandLine, KadrelFfmpegDirNamesTheOneFolderTheToolsComeFrom) {
  RunInputs inputs;
  testing::TempDir dir, tools, empty;
  // Tools that note each call, then are the real ones.
  const std::string log = (dir / "calls").string();
  for (const char* name : {"ffprobe", "ffmpeg"})
    testing::write_script(tools.path(), name,
                          "echo " + std::string(name) + " >> '" + log + "'\nexec '" +
                              testing::real_tool(name).string() + "' \"$@\"\n");
  struct Row {
    const char* name;
    std::filesystem::path folder;
    int code;
    std::string err_end;  // how standard error ends
  };
  const Row rows[] = {
      {"a folder with the tools", tools.path(), 0, " ms\n"},
      {"a folder without them", empty.path(), 1, std::string(FFMPEG_MISSING) + "\n"},
  };
  for (const Row& row : rows) {
    testing::TempDir output;
    std::filesystem::remove(log);
    const testing::EnvironmentSetting folder(FFMPEG_DIR_VARIABLE, row.folder.string());
    Ran ran = run_kadrel(inputs.arguments(output.path()), dir.path());
    EXPECT_EQ(ran.code, row.code) << row.name << ": " << ran.err;
    EXPECT_TRUE(ran.err.ends_with(row.err_end)) << row.name << ": " << ran.err;
    const std::string calls = testing::read_file(log);
    EXPECT_EQ(calls.find("ffprobe") != std::string::npos && calls.find("ffmpeg") != std::string::npos, row.code == 0)
        << row.name << ": " << calls;
  }
}

// The one run folder made in `output`.
std::filesystem::path only_run_folder(const std::filesystem::path& output) {
  std::vector<std::filesystem::path> folders(std::filesystem::directory_iterator(output), {});
  EXPECT_EQ(folders.size(), 1u) << output;
  return folders.empty() ? std::filesystem::path() : folders[0];
}

TEST(CommandLine, ClosedOrVanishingStandardStreamsStillGiveFiveDrafts) {
  RunInputs inputs;
  struct Row {
    const char* name;
    const char* shell;  // run as sh -c SHELL kadrel ARGUMENTS..., or nullptr to run the program itself
    bool error_reader_gone;
    const char* captured;  // what reaches the test on the program's standard output, nullptr: the run folder
  };
  const Row rows[] = {
      {"standard error closed", "exec \"$0\" \"$@\" 2>&-", false, nullptr},
      {"standard input closed", "exec \"$0\" \"$@\" <&-", false, nullptr},
      {"standard output closed", "exec \"$0\" \"$@\" >&-", false, ""},
      {"standard error read by nobody", nullptr, true, nullptr},
      {"under | head -1", "\"$0\" \"$@\" 2>&1 | head -1", false, "Measuring reference cuts and footage scenes\n"},
  };
  for (const Row& row : rows) {
    testing::TempDir dir, output;
    UniqueFd out_fd(::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ToolCommand command{KADREL_BINARY, inputs.arguments(output.path())};
    if (row.shell != nullptr) {
      command.arguments.insert(command.arguments.begin(), {"-c", row.shell, KADREL_BINARY});
      command.program = "/bin/sh";
    }
    command.output = ChildStream::given(out_fd.get());
    command.error = ChildStream::null();
    UniqueFd gone_reader, error_writer;
    if (row.error_reader_gone) {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      gone_reader.reset(ends[0]);
      error_writer.reset(ends[1]);
      gone_reader.reset();  // every progress line now meets a pipe without a reader
      command.error = ChildStream::given(error_writer.get());
    }
    auto ended = start_and_wait(command);
    ASSERT_TRUE(ended) << row.name << ": " << ended.error();
    EXPECT_TRUE(ended->exited_normally) << row.name << " ended by signal " << ended->status;
    EXPECT_EQ(ended->status, 0) << row.name;

    const std::filesystem::path folder = only_run_folder(output.path());
    ASSERT_FALSE(folder.empty()) << row.name;
    // Ready.txt is written only after every draft was verified.
    EXPECT_TRUE(std::filesystem::exists(folder / "Ready.txt")) << row.name;
    for (const Platform& platform : PLATFORMS) {
      const std::string name(platform.name);
      EXPECT_TRUE(std::filesystem::exists(folder / name / (name + ".mp4"))) << row.name << ": " << name;
    }
    const std::string expected = row.captured != nullptr ? row.captured : folder.string() + "\n";
    EXPECT_EQ(testing::read_file(dir / "stdout"), expected) << row.name;
  }
}

struct RunningProcess {
  pid_t pid = 0;
  pid_t parent = 0;
  std::string command_line;
};

// The running processes whose arguments mention `text`.
std::vector<RunningProcess> processes_mentioning(std::string_view text) {
  std::vector<RunningProcess> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string command_line = testing::read_file(entry.path() / "cmdline");
    if (command_line.find(text) == std::string::npos) continue;
    // "pid (name) state parent ...": the name may hold anything, so read after its last ")".
    const std::string stat = testing::read_file(entry.path() / "stat");
    const std::size_t after = stat.rfind(')');
    if (after == std::string::npos) continue;
    std::istringstream fields(stat.substr(after + 1));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    if (state != "Z") found.push_back({static_cast<pid_t>(std::stol(name)), parent, command_line});
  }
  return found;
}

// True when the process has a handler of its own for the signal (its SigCgt mask says so).
bool catches(pid_t pid, int signal_number) {
  const std::string status = testing::read_file("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("SigCgt:");
  if (at == std::string::npos) return false;
  const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
  return (mask >> (signal_number - 1)) & 1;
}

// The program, once an ffmpeg it started is writing a shot into `output` while `also`
// holds (and, given a signal, has its own handler for it); 0 when none is seen within a minute.
pid_t program_rendering_into(const std::filesystem::path& output,
                             const std::function<bool()>& also = [] { return true; }, int caught_signal = 0) {
  for (int i = 0; i < 12000; ++i) {
    if (also())
      for (const RunningProcess& process : processes_mentioning(output.string()))
        if (process.command_line.find("/shot-") != std::string::npos &&
            (caught_signal == 0 || catches(process.pid, caught_signal)))
          return process.parent;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

// The signals at their default action in this process, and so in the program it
// starts, as for a job in the foreground of a terminal. (A shell starts background
// jobs with SIGINT ignored, and the program keeps a signal ignored from its start.)
class DefaultStopSignals {
 public:
  DefaultStopSignals() {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (std::size_t i = 0; i < std::size(NUMBERS); ++i) ::sigaction(NUMBERS[i], &fallback, &saved_[i]);
  }
  ~DefaultStopSignals() {
    for (std::size_t i = 0; i < std::size(NUMBERS); ++i) ::sigaction(NUMBERS[i], &saved_[i], nullptr);
  }

 private:
  static constexpr int NUMBERS[] = {SIGTERM, SIGINT, SIGHUP};
  struct sigaction saved_[std::size(NUMBERS)] {};
};

TEST(CommandLine, AStopSignalMidRenderEndsEveryChildAndLeavesNoReadyMarker) {
  RunInputs inputs;
  DefaultStopSignals foreground;
  struct Row {
    const char* name;
    int signal_number;
    std::vector<std::string> starter;  // a program and its arguments that start the program, or none
    bool to_the_group;  // as Ctrl-C on a terminal: every process of the program's group gets it
    bool stops;         // false: the signal was ignored from the start, and the run completes
  };
  const Row rows[] = {
      {"SIGTERM", SIGTERM, {}, false, true},
      {"SIGINT", SIGINT, {}, false, true},
      {"SIGHUP", SIGHUP, {}, false, true},
      // setsid makes the program the leader of a session and group of its own (waiting
      // for it, since setsid forks when it leads a group already).
      {"Ctrl-C", SIGINT, {"/usr/bin/setsid", "--wait"}, true, true},
      {"SIGHUP under nohup", SIGHUP, {"/usr/bin/nohup"}, false, false},
      // A script in a group of its own runs the program with SIGINT ignored (what
      // `kadrel ... &` inside a script gets): a Ctrl-C to the group must not reach its children.
      {"Ctrl-C to a script with SIGINT ignored", SIGINT,
       {"/usr/bin/setsid", "--wait", "/bin/sh", "-c", "trap '' INT; \"$0\" \"$@\""}, true, false},
  };
  for (const Row& row : rows) {
    testing::TempDir dir, made_output;
    const std::filesystem::path output = *canonical_path(made_output.path());
    ToolCommand command{KADREL_BINARY, inputs.arguments(output)};
    if (!row.starter.empty()) {
      command.arguments.insert(command.arguments.begin(), KADREL_BINARY);
      command.arguments.insert(command.arguments.begin(), row.starter.begin() + 1, row.starter.end());
      command.program = row.starter.front();
    }
    command.output = ChildStream::null();
    command.error = ChildStream::null();
    std::expected<ToolExit, std::string> ended;
    std::thread runner([&] { ended = start_and_wait(command); });

    // Mid-render: an ffmpeg is writing a shot into the run folder; its parent is the program.
    // Sent to the group, the signal comes once FFmpeg has put its own handler in, as a
    // Ctrl-C mid-render would.
    const pid_t program = program_rendering_into(
        output, [] { return true; }, row.to_the_group ? row.signal_number : 0);
    EXPECT_NE(program, 0) << row.name << ": no shot was seen rendering";
    // A program left in this test's own group would take the signal to the test and its runner too.
    const bool shares_our_group = row.to_the_group && program != 0 && ::getpgid(program) == ::getpgrp();
    EXPECT_FALSE(shares_our_group) << row.name << ": the program is in the test's process group";
    if (program != 0 && !shares_our_group) {
      EXPECT_EQ(::kill(row.to_the_group ? -::getpgid(program) : program, row.signal_number), 0) << row.name;
    }
    runner.join();

    ASSERT_TRUE(ended) << row.name << ": " << ended.error();
    EXPECT_TRUE(ended->exited_normally) << row.name << " ended by signal " << ended->status;
    EXPECT_EQ(ended->status, row.stops ? 128 + row.signal_number : 0) << row.name;
    // Every child was ended and waited for before the program exited: nothing still writes there.
    const auto left = processes_mentioning(output.string());
    EXPECT_TRUE(left.empty()) << row.name << ": " << (left.empty() ? "" : left[0].command_line);
    const std::filesystem::path folder = only_run_folder(output);
    EXPECT_TRUE(std::filesystem::exists(folder / "Project.md")) << row.name;
    EXPECT_EQ(std::filesystem::exists(folder / "Ready.txt"), !row.stops) << row.name;
  }
}

// The kadrel-tone-maps-* folders in `folder`.
std::vector<std::filesystem::path> tone_map_folders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    if (entry.path().filename().string().starts_with("kadrel-tone-maps-")) found.push_back(entry.path());
  return found;
}

TEST(CommandLine, AStopSignalRemovesTheRunsToneMappingTables) {
  testing::TempDir media, made_output, made_temporary;
  testing::make_video(media / "reference.mp4", {"red", "blue"}, 1.0, 160, 90, false);
  // Tagged as a phone's HLG clip, so its shots are tone-mapped through a table.
  testing::ffmpeg_generate({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=30:d=3,format=yuv420p10le", "-c:v", "libx265",
                            "-preset", "ultrafast", "-x265-params", "log-level=error", "-color_primaries", "bt2020",
                            "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc", (media / "hlg.mp4").string()});
  const std::filesystem::path output = *canonical_path(made_output.path());
  const std::filesystem::path temporary = *canonical_path(made_temporary.path());
  DefaultStopSignals foreground;
  const testing::TemporaryFolderSetting setting(temporary);  // the program's, inherited
  ToolCommand command{KADREL_BINARY, {"--preview", "Morning coffee", output.string(),
                                      (media / "reference.mp4").string(), (media / "hlg.mp4").string()}};
  command.output = ChildStream::null();
  command.error = ChildStream::null();
  std::expected<ToolExit, std::string> ended;
  std::thread runner([&] { ended = start_and_wait(command); });

  // A shot is being tone-mapped: its table is there.
  const pid_t program = program_rendering_into(output, [&] { return !tone_map_folders(temporary).empty(); });
  EXPECT_NE(program, 0) << "no shot was seen tone-mapping";
  if (program != 0) {
    EXPECT_EQ(::kill(program, SIGTERM), 0);
  }
  runner.join();

  ASSERT_TRUE(ended) << ended.error();
  EXPECT_TRUE(ended->exited_normally && ended->status == 128 + SIGTERM) << ended->status;
  const auto left = tone_map_folders(temporary);
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
}  // namespace kadrel
