#include "run/progress_sinks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "system/files.h"
#include "system/child_door.h"
#include "test_support.h"


namespace kadrel {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal whose output is passed on unchanged (no line feed to CR LF).
struct PseudoTerminal {
  UniqueFd master, terminal;
};

PseudoTerminal open_pseudo_terminal() {
  PseudoTerminal pty;
  pty.master.reset(::posix_openpt(O_RDWR | O_NOCTTY));
  EXPECT_TRUE(pty.master.valid());
  EXPECT_EQ(::grantpt(pty.master.get()), 0);
  EXPECT_EQ(::unlockpt(pty.master.get()), 0);
  pty.terminal.reset(::open(::ptsname(pty.master.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
  EXPECT_TRUE(pty.terminal.valid());
  termios settings{};
  EXPECT_EQ(::tcgetattr(pty.terminal.get(), &settings), 0);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  EXPECT_EQ(::tcsetattr(pty.terminal.get(), TCSANOW, &settings), 0);
  return pty;
}

// Everything that arrives on `fd` until it has been quiet for `quiet`.
std::string read_until_quiet(int fd, std::chrono::milliseconds quiet = 100ms) {
  std::string text;
  pollfd waiting{fd, POLLIN, 0};
  char buffer[4096];
  while (::poll(&waiting, 1, static_cast<int>(quiet.count())) > 0) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Everything that arrives on `fd` within `span`.
std::string read_for(int fd, std::chrono::milliseconds span) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + span;
  char buffer[4096];
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    pollfd waiting{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    if (::poll(&waiting, 1, static_cast<int>(left) + 1) <= 0) continue;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// What a terminal shows after the text: carriage returns go to the line's start,
// ESC [ K erases to its end, line feeds open the next line.
std::vector<std::string> screen(const std::string& text) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      column = 0;
    } else if (text.compare(i, 3, "\x1b[K") == 0) {
      lines.back().resize(std::min(column, lines.back().size()));
      i += 2;
    } else if (text[i] == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      if (column < lines.back().size()) {
        lines.back()[column] = text[i];
      } else {
        lines.back() += text[i];
      }
      ++column;
    }
  }
  return lines;
}

// The live line with its seconds replaced by #.
std::string without_seconds(const std::string& text) {
  return std::regex_replace(text, std::regex("\u00b7 [0-9]+ s"), "\u00b7 # s");
}

const std::string ERASE = "\r\x1b[K";
// A terminal type that redraws lines.
constexpr const char* TERMINAL = "xterm-256color";

TEST(CommandLineSink, OnATerminalTheShotCountIsOneLiveLineUnderTheMessages) {
  PseudoTerminal pty = open_pseudo_terminal();
  {
    CommandLineSink sink(pty.terminal.get(), TERMINAL);
    sink.report("Measuring reference cuts and footage scenes");
    sink.report_shots(0, 3);
    sink.report("Instagram");
    sink.report_shots(1, 3);
    sink.report_shots(2, 3);
    sink.report_shots(3, 3);
    sink.report("Elsewhere");
  }
  const std::string shown = read_until_quiet(pty.master.get());
  const std::string live = " of 3 shots encoded \u00b7 # s";
  EXPECT_EQ(without_seconds(shown), "Measuring reference cuts and footage scenes\n" + ERASE + "0" + live + ERASE +
                                        "Instagram\n" + ERASE + "0" + live + ERASE + "1" + live + ERASE + "2" + live +
                                        ERASE + "Elsewhere\n");
  EXPECT_EQ(screen(shown),
            (std::vector<std::string>{"Measuring reference cuts and footage scenes", "Instagram", "Elsewhere", ""}));
}

TEST(CommandLineSink, TheSecondsGoOnBetweenShotsAndTheLineGoesWithTheSink) {
  PseudoTerminal pty = open_pseudo_terminal();
  std::string shown;
  {
    CommandLineSink sink(pty.terminal.get(), TERMINAL);
    sink.report_shots(1, 4);
    shown = read_for(pty.master.get(), 1300ms);
    EXPECT_NE(shown.find(ERASE + "1 of 4 shots encoded \u00b7 1 s"), std::string::npos) << shown;
  }
  shown += read_until_quiet(pty.master.get());
  // A run that fails before its last shot still leaves a clean line for its message.
  EXPECT_TRUE(shown.ends_with(ERASE)) << shown;
  EXPECT_EQ(screen(shown), std::vector<std::string>{""});
}

TEST(CommandLineSink, ATerminalThatCannotRedrawGetsTheMessagesOnly) {
  struct Row {
    const char* type;
    bool redraws;
  };
  const Row rows[] = {{"xterm-256color", true}, {"linux", true}, {"screen", true},
                      {"dumb", false},          {"", false},     {nullptr, false}};
  for (const Row& row : rows) {
    const char* name = row.type != nullptr ? row.type : "(unset)";
    EXPECT_EQ(terminal_redraws_lines(row.type), row.redraws) << name;
    PseudoTerminal pty = open_pseudo_terminal();
    {
      CommandLineSink sink(pty.terminal.get(), row.type);
      sink.report("Instagram");
      sink.report_shots(1, 3);
      sink.report("TikTok");
    }
    const std::string shown = read_until_quiet(pty.master.get());
    EXPECT_EQ(shown.find('\x1b') == std::string::npos, !row.redraws) << name << ": " << shown;
    if (!row.redraws) {
      EXPECT_EQ(shown, "Instagram\nTikTok\n") << name;
    }
  }
}

TEST(CommandLineSink, ElsewhereItWritesTheMessagesOnly) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd read_end(ends[0]), write_end(ends[1]);
  {
    CommandLineSink sink(write_end.get(), TERMINAL);
    sink.report("Measuring reference cuts and footage scenes");
    sink.report_shots(0, 3);
    sink.report("Instagram");
    sink.report_shots(1, 3);
    sink.report_shots(3, 3);
  }
  write_end.reset();
  EXPECT_EQ(read_until_quiet(read_end.get()), "Measuring reference cuts and footage scenes\nInstagram\n");
}

TEST(CommandLineSink, WorkersReportingAtOnceLeaveWholeLines) {
  PseudoTerminal pty = open_pseudo_terminal();
  std::string shown;
  std::thread reader([&] { shown = read_until_quiet(pty.master.get(), 500ms); });
  {
    CommandLineSink sink(pty.terminal.get(), TERMINAL);
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
      workers.emplace_back([&, w] {
        for (int i = 0; i < 10; ++i) {
          sink.report("worker " + std::to_string(w) + " message " + std::to_string(i));
          sink.report_shots(static_cast<std::size_t>(i), 40);
        }
      });
    for (std::thread& worker : workers) worker.join();
  }
  reader.join();
  std::vector<std::string> lines = screen(shown);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "");
  lines.pop_back();
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected;
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 10; ++i) expected.push_back("worker " + std::to_string(w) + " message " + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}

// What a terminal of this type (TERM, nullopt: unset) receives from a whole run of
// the program on a pseudo-terminal; the run must succeed. The run folder is
// `output`'s one folder; `standard_output` gets what the program printed there.
struct TerminalRun {
  std::string shown;
  std::string standard_output;
};

TerminalRun run_on_a_terminal(const std::optional<std::string>& type, const std::filesystem::path& output) {
  testing::TempDir media, dir;
  testing::make_video(media / "reference.mp4", {"red", "blue"}, 1.0, 160, 90, false);
  testing::make_video(media / "clip.mp4", {"green"}, 2.0);
  PseudoTerminal pty = open_pseudo_terminal();
  const testing::EnvironmentSetting terminal_type("TERM", type);

  UniqueFd standard_output(::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  EXPECT_TRUE(standard_output.valid());
  ToolCommand command{KADREL_BINARY,
                      {"--preview", "Morning coffee", output.string(), (media / "reference.mp4").string(),
                       (media / "clip.mp4").string()}};
  command.output = ChildStream::given(standard_output.get());
  command.error = ChildStream::given(pty.terminal.get());
  std::atomic<bool> ended = false;
  std::expected<ToolExit, std::string> exit;
  std::thread runner([&] {
    exit = start_and_wait(command);
    ended = true;
  });
  std::string shown;
  while (!ended) shown += read_until_quiet(pty.master.get(), 50ms);
  runner.join();
  shown += read_until_quiet(pty.master.get());
  EXPECT_TRUE(exit) << exit.error();
  EXPECT_TRUE(exit && exit->succeeded()) << shown;
  return {shown, testing::read_file(dir / "stdout")};
}

const std::vector<std::string> STAGES{"Measuring reference cuts and footage scenes",
                                      "Preparing the five editorial briefs",
                                      "Instagram",
                                      "TikTok",
                                      "Facebook",
                                      "YouTube",
                                      "X"};

// The whole program with standard error on a terminal.
TEST(CommandLineSink, ARunOnATerminalShowsItsShotsUnderTheStageLines) {
  testing::TempDir output;
  const auto [shown, standard_output] = run_on_a_terminal(TERMINAL, output.path());

  // Shots counted up from 0 of all of them, in place, gone before the elapsed line.
  std::smatch first;
  ASSERT_TRUE(std::regex_search(shown, first, std::regex("\r\x1b\\[K0 of ([0-9]+) shots encoded")));
  const std::string total = first[1];
  EXPECT_GE(std::stoi(total), 5);
  EXPECT_EQ(shown.find(ERASE + total + " of " + total), std::string::npos);  // the last shot clears the line
  EXPECT_NE(shown.find(ERASE + std::to_string(std::stoi(total) - 1) + " of " + total + " shots encoded"),
            std::string::npos)
      << shown;
  const std::vector<std::string> lines = screen(shown);
  ASSERT_EQ(lines.size(), 9u) << shown;
  const std::vector<std::string> stages(lines.begin(), lines.begin() + 7);
  EXPECT_EQ(stages, STAGES);
  EXPECT_TRUE(lines[7].starts_with("Elapsed ") && lines[7].ends_with(" ms")) << lines[7];
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(standard_output, std::filesystem::directory_iterator(output.path())->path().string() + "\n");
}

// TERM=dumb (or no TERM at all): the same stage lines, and not one control character.
TEST(CommandLineSink, ARunOnATerminalThatCannotRedrawShowsThePlainStageLines) {
  for (const std::optional<std::string>& type : {std::optional<std::string>("dumb"), std::optional<std::string>()}) {
    const char* name = type ? type->c_str() : "(unset)";
    testing::TempDir output;
    const auto [shown, standard_output] = run_on_a_terminal(type, output.path());
    EXPECT_EQ(shown.find_first_of("\r\x1b"), std::string::npos) << name << ": " << shown;
    std::vector<std::string> lines = screen(shown);
    ASSERT_EQ(lines.size(), 9u) << name << ": " << shown;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), STAGES) << name;
    EXPECT_TRUE(lines[7].starts_with("Elapsed ")) << name << ": " << lines[7];
    EXPECT_FALSE(standard_output.empty()) << name;
  }
}

TEST(DesktopSink, TextsInOrderTheLatestCountAndTheRunFolderOnce) {
  auto [sender, receiver] = make_text_channel();
  DesktopSink sink(sender);
  sink.report("Measuring reference cuts and footage scenes");
  sink.report("Instagram");
  sink.report_shots(1, 12);
  sink.report_shots(3, 12);
  sink.report_run_folder("/out/Kadrel-1");
  EXPECT_EQ(receiver.try_receive(), "Measuring reference cuts and footage scenes");
  EXPECT_EQ(receiver.try_receive(), "Instagram");
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
  EXPECT_EQ(receiver.try_receive_shots(), (ShotCount{3, 12})) << "only the latest count";
  EXPECT_EQ(receiver.try_receive_shots(), std::nullopt);
  EXPECT_EQ(receiver.try_receive_run_folder(), std::filesystem::path("/out/Kadrel-1"));
  EXPECT_EQ(receiver.try_receive_run_folder(), std::nullopt);
  EXPECT_EQ(shot_count_text({3, 12}), "3 of 12 shots encoded");
}

}  // namespace
}  // namespace kadrel
