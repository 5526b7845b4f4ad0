#include "ui/desk_controller.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <future>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "system/files.h"
#include "desk/desk_window.h"
#include "desk/toolkit_scripted.h"
#include "test_support.h"
#include "run/draft_run.h"
#include "system/child_door.h"
#include "viewer/review_viewer.h"

namespace kadrel::ui {
namespace {

using desk::AlertRecord;
using desk::ScriptedToolkit;
using Step = desk::ScriptStep;
namespace fs = std::filesystem;

const std::string SEND_BUTTON(desk::SEND_TITLE);
const std::string SHOW_FOLDER(viewer::SHOW_FOLDER_TITLE);

/// The editor as the user sees it, in one line:
/// status | reference | footage | output | which of Create, Review, CapCut are enabled.
std::string editorLine(const ScriptedToolkit& toolkit) {
  desk::Window* window = toolkit.mainWindow();
  if (window == nullptr || !window->contentView()) return "no window";
  std::string status, values[3];
  int value_index = 0;
  for (const auto& view : window->contentView()->subviews()) {
    if (view->kind() != desk::ViewKind::Label) continue;
    const auto& label = static_cast<const desk::Label&>(*view);
    if (label.wraps()) status = label.string();
    if (label.lineBreakMode() == desk::LineBreak::TruncateMiddle && value_index < 3) values[value_index++] = label.string();
  }
  auto enabled = [&](const char* title) {
    auto buttons = toolkit.buttonsTitled(title);
    return buttons.size() == 1 && buttons.front()->isEnabled() ? "+" : "-";
  };
  // A run's folder and time vary: "Run folder RUN, made in TIME."
  status = std::regex_replace(status, std::regex("Run folder Kadrel-[0-9]+, made in [0-9a-z ]+\\."),
                              "Run folder RUN, made in TIME.");
  return status + " | " + values[0] + " | " + values[1] + " | " + values[2] + " | " + enabled("Create five cuts") +
         enabled("Review") + enabled(SEND_BUTTON.c_str());
}

std::string statusText(const ScriptedToolkit& toolkit) {
  for (const auto& view : toolkit.mainWindow()->contentView()->subviews()) {
    if (view->kind() == desk::ViewKind::Label && static_cast<const desk::Label&>(*view).wraps())
      return static_cast<const desk::Label&>(*view).string();
  }
  return "";
}

std::string alertLine(const AlertRecord& alert) {
  std::string line = alert.message + " | " + alert.informative + " |";
  for (const auto& button : alert.buttons) line += " [" + button + "]";
  return line;
}

/// A run folder with a review page and five fake drafts, as a finished run leaves it.
RunOutcome fakeOutcome(const fs::path& output) {
  RunOutcome outcome;
  static int runs = 0;
  outcome.run_folder = output / ("Kadrel-" + std::to_string(++runs));
  fs::create_directories(outcome.run_folder);
  outcome.review_page = "<!doctype html><title>Review</title>";
  EXPECT_TRUE(write_new_file(outcome.run_folder / "Review.html", outcome.review_page));
  for (const char* name : {"Instagram", "TikTok", "Facebook", "YouTube", "X"}) {
    const fs::path file = outcome.run_folder / (std::string(name) + ".mp4");
    EXPECT_TRUE(write_new_file(file, name));
    outcome.rendered_files.push_back({file, *status_no_follow(file)});
  }
  return outcome;
}

/// The desk with a fake run that records its requests.
struct Harness {
  testing::TempDir temp;
  ScriptedToolkit toolkit;
  std::vector<std::string> states;
  std::vector<RunRequest> requests;
  std::function<std::expected<RunOutcome, std::string>(RunRequest&, ProgressSink&)> behaviour;
  std::vector<std::vector<fs::path>> handed_off;
  HandOffResult hand_off_result = HandOffResult::Accepted;
  std::shared_ptr<ChildGroup> group;  ///< the last run's

  Harness() {
    behaviour = [](RunRequest& request, ProgressSink& sink) -> std::expected<RunOutcome, std::string> {
      sink.report("Measuring reference cuts and footage scenes");
      return fakeOutcome(request.output_dir);
    };
  }

  Step look() {
    return Step::then([this] { states.push_back(editorLine(toolkit)); });
  }

  void run(std::vector<Step> steps) {
    toolkit.queue(std::move(steps));
    toolkit.queue({Step::closeWindow()});
    DeskServices services{
        [this](RunRequest request, ProgressSink& sink, const std::shared_ptr<ChildGroup>& run_group) {
          requests.push_back(request);
          group = run_group;
          return behaviour(request, sink);
        },
        [this](std::span<const RenderedFile> files) {
          std::vector<fs::path> paths;
          for (const auto& file : files) paths.push_back(file.path);
          handed_off.push_back(paths);
          return hand_off_result;
        },
    };
    runDesk(toolkit, services);
  }

  std::vector<std::string> modalAlerts() const {
    std::vector<std::string> lines;
    for (const auto& alert : toolkit.alerts) {
      if (!alert.in_session) lines.push_back(alertLine(alert));
    }
    return lines;
  }

  /// A clip the pickers can return: a file that exists.
  fs::path clip(const std::string& name) const {
    if (!fs::exists(temp / name)) {
      EXPECT_TRUE(write_new_file(temp / name, "video"));
    }
    return temp / name;
  }
  std::vector<Step> chooseAll() const {
    return {Step::press("Choose Style reference"), Step::choose({clip("ref.mov")}),
            Step::press("Choose Footage"), Step::choose({clip("a.mov"), clip("b.mp4")}),
            Step::press("Choose Output folder"), Step::choose({temp.path()})};
  }
};

std::vector<fs::path> clips(const Harness& h, int count) {
  std::vector<fs::path> out;
  for (int i = 0; i < count; ++i) out.push_back(h.clip("c" + std::to_string(100 + i).substr(1) + ".mov"));
  return out;
}

std::vector<Step> concat(std::vector<Step> a, std::vector<Step> b) {
  for (auto& step : b) a.push_back(std::move(step));
  return a;
}

TEST(DeskControllerTest, ChoicesRunsAndErrors) {
  struct Case {
    const char* name;
    std::function<std::vector<Step>(Harness&)> script;
    std::function<void(Harness&)> setup;
    std::vector<std::string> states;  // "OUT" stands for the output folder's name
    std::vector<std::string> alerts;
    std::size_t runs;
  };
  const std::string ready = "Five edits ready. Review the cuts and Shotcut steps. Run folder RUN, made in TIME.";
  const std::vector<Case> cases = {
      {"choices then a run",
       [](Harness& h) {
         return concat(
             {h.look(), Step::press("Choose Style reference"), Step::choose({h.clip("ref.mov")}), h.look(),
              Step::press("Choose Footage"), Step::choose({h.clip("a.mov"), h.clip("b.mp4")}), h.look(),
              Step::press("Choose Output folder"), Step::choose({h.temp.path()}), h.look(), Step::type("  A calm story \n"),
              Step::press("Create five cuts"), h.look()},
             {});
       },
       nullptr,
       {"Select a reference, your footage and an output folder. | One video to guide the pacing | 1\u201324 "
        "original clips | Where to save the finished edits | ---",
        "Choose 1\u201324 footage clips. | ref.mov | 1\u201324 original clips | Where to save the finished edits | ---",
        "Choose an output folder. | ref.mov | 2 clips \u00b7 a.mov | Where to save the finished edits | ---",
        "Output folder selected. | ref.mov | 2 clips \u00b7 a.mov | OUT | +--",
        ready + " | ref.mov | 2 clips \u00b7 a.mov | OUT | +++"},
       {},
       1},
      {"25 clips keep the previous list",
       [](Harness& h) {
         return concat(h.chooseAll(), {Step::press("Change Footage"), Step::choose(clips(h, 25)), Step::answer("Back"), h.look()});
       },
       nullptr,
       {"Ready to try again. | ref.mov | 2 clips \u00b7 a.mov | OUT | +--"},
       {"Kadrel | Select 1\u201324 clips. | [Back]"},
       0},
      {"a cancelled picker changes nothing",
       [](Harness& h) { return std::vector<Step>{Step::press("Choose Style reference"), Step::cancelPanel(), h.look()}; },
       nullptr,
       {"Select a reference, your footage and an output folder. | One video to guide the pacing | 1\u201324 "
        "original clips | Where to save the finished edits | ---"},
       {},
       0},
      {"a white-space brief is refused",
       [](Harness& h) {
         return concat(h.chooseAll(), {Step::type(" \t\n\u3000 "), Step::press("Create five cuts"), Step::answer("Back"), h.look()});
       },
       nullptr,
       {"Ready to try again. | ref.mov | 2 clips \u00b7 a.mov | OUT | +--"},
       {"Kadrel | Enter a short brief before making drafts. | [Back]"},
       0},
      {"a brief over 8192 bytes is refused with its size",
       [](Harness& h) {
         return concat(h.chooseAll(), {Step::type(" " + std::string(8193, 'b') + " "), Step::press("Create five cuts"), Step::answer("Back")});
       },
       nullptr,
       {},
       {"Kadrel | The brief is 8193 bytes long and may be at most 8192 (a Thai letter takes three). Shorten it "
        "before making drafts. | [Back]"},
       0},
      {"a brief of 8192 bytes after trimming runs",
       [](Harness& h) {
         return concat(h.chooseAll(), {Step::type("\n" + std::string(8192, 'b') + "  "), Step::press("Create five cuts")});
       },
       nullptr,
       {},
       {},
       1},
      {"choosing the same reference again discards the result",
       [](Harness& h) {
         return concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts"), h.look(),
                                       Step::press("Change Style reference"), Step::choose({h.clip("ref.mov")}), h.look()});
       },
       nullptr,
       {ready + " | ref.mov | 2 clips \u00b7 a.mov | OUT | +++",
        "Reference selected. | ref.mov | 2 clips \u00b7 a.mov | OUT | +--"},
       {},
       1},
      {"a run error keeps the choices",
       [](Harness& h) {
         return concat(h.chooseAll(),
                       {Step::type("Story"), Step::press("Create five cuts"), Step::answer("Back"), h.look()});
       },
       [](Harness& h) {
         h.behaviour = [](RunRequest&, ProgressSink&) -> std::expected<RunOutcome, std::string> {
           return std::unexpected("Reference and footage must all be different files.");
         };
       },
       {"Ready to try again. | ref.mov | 2 clips \u00b7 a.mov | OUT | +--"},
       {"Kadrel | Reference and footage must all be different files. | [Back]"},
       1},
      {"a worker that stops without a result",
       [](Harness& h) {
         return concat(h.chooseAll(),
                       {Step::type("Story"), Step::press("Create five cuts"), Step::answer("Back"), h.look()});
       },
       [](Harness& h) {
         h.behaviour = [](RunRequest&, ProgressSink&) -> std::expected<RunOutcome, std::string> {
           throw std::runtime_error("lost");
         };
       },
       {"Ready to try again. | ref.mov | 2 clips \u00b7 a.mov | OUT | +--"},
       {"Kadrel | Render worker stopped | [Back]"},
       1},
      {"a failed second run leaves no result",
       [](Harness& h) {
         return concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts"), Step::then([&h] {
                                         h.behaviour = [](RunRequest&, ProgressSink&)
                                             -> std::expected<RunOutcome, std::string> { return std::unexpected("No."); };
                                       }),
                                       Step::press("Create five cuts"), Step::answer("Back"), h.look()});
       },
       nullptr,
       {"Ready to try again. | ref.mov | 2 clips \u00b7 a.mov | OUT | +--"},
       {"Kadrel | No. | [Back]"},
       2},
      {"a folder without a name of its own is chosen but has no name",
       [](Harness& h) {
         return std::vector<Step>{Step::press("Choose Style reference"), Step::choose({h.clip("ref.mov")}),
                                  Step::press("Choose Footage"), Step::choose({h.clip("a.mov")}),
                                  Step::press("Choose Output folder"), Step::choose({h.temp / ".."}), h.look()};
       },
       nullptr,
       {"Output folder selected. | ref.mov | a.mov | Where to save the finished edits | +--"},
       {},
       0},
      {"names that are not UTF-8 show replacement characters",
       [](Harness& h) {
         return std::vector<Step>{Step::press("Choose Style reference"), Step::choose({h.clip("caf\xe9.mov")}), h.look()};
       },
       nullptr,
       {"Choose 1\u201324 footage clips. | caf\ufffd.mov | 1\u201324 original clips | Where to save the finished edits | ---"},
       {},
       0},
      {"a review that is refused keeps the result",
       [](Harness& h) {
         return concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts"), Step::then([&h] {
                                         for (auto& entry : fs::directory_iterator(h.temp.path())) {
                                           if (entry.path().filename().string().starts_with("Kadrel-"))
                                             fs::remove(entry.path() / "Review.html");
                                         }
                                       }),
                                       Step::press("Review"), Step::answer("Back"), h.look()});
       },
       nullptr,
       {"Ready to try again. | ref.mov | 2 clips \u00b7 a.mov | OUT | +++"},
       {"Kadrel | No such file or directory (os error 2) | [Back]"},
       1},
  };

  for (const Case& c : cases) {
    Harness h;
    if (c.setup) c.setup(h);
    h.run(c.script(h));
    const std::string out_name = h.temp.path().filename().string();
    std::vector<std::string> expected_states;
    for (std::string state : c.states) {
      if (auto at = state.find(" | OUT | "); at != std::string::npos) state.replace(at + 3, 3, out_name);
      expected_states.push_back(state);
    }
    if (!c.states.empty()) {
      EXPECT_EQ(h.states, expected_states) << c.name;
    }
    EXPECT_EQ(h.modalAlerts(), c.alerts) << c.name;
    EXPECT_EQ(h.requests.size(), c.runs) << c.name;
    EXPECT_EQ(h.toolkit.mismatches, std::vector<std::string>{}) << c.name;
    EXPECT_TRUE(h.toolkit.launched) << c.name;
  }
}

TEST(DeskControllerTest, AfterARunTheStatusNamesItsFolderAndTime) {
  Harness h;
  std::vector<std::string> folders, statuses;
  h.behaviour = [&](RunRequest& request, ProgressSink&) -> std::expected<RunOutcome, std::string> {
    RunOutcome outcome = fakeOutcome(request.output_dir);
    folders.push_back(outcome.run_folder.filename().string());
    return outcome;
  };
  auto status = [&] { return Step::then([&] { statuses.push_back(statusText(h.toolkit)); }); };
  h.run(concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts"), status(),
                               Step::press("Create five cuts"), status()}));
  ASSERT_EQ(statuses.size(), 2u);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_NE(folders[0], folders[1]);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_EQ(statuses[i], std::string(RUN_FINISHED) + " Run folder " + folders[i] + ", made in 0 s.");
}

TEST(DeskControllerTest, TheRequestCarriesTheTrimmedBriefAndCopiesOfTheChoices) {
  Harness h;
  h.run(concat(h.chooseAll(), {Step::type("\u00a0 Sunset, slow pace \n"), Step::press("Create five cuts"),
                               Step::press("Create five cuts")}));
  ASSERT_EQ(h.requests.size(), 2u);
  for (const RunRequest& request : h.requests) {
    EXPECT_EQ(request.brief, "Sunset, slow pace");
    EXPECT_EQ(request.reference, h.clip("ref.mov"));
    EXPECT_EQ(request.footage, (std::vector<fs::path>{h.clip("a.mov"), h.clip("b.mp4")}));
    EXPECT_EQ(request.output_dir, h.temp.path());
  }
  // The pickers asked with their prompts and the video filter.
  ASSERT_EQ(h.toolkit.panels.size(), 3u);
  EXPECT_EQ(h.toolkit.panels[0].message, "Choose a style reference");
  EXPECT_EQ(h.toolkit.panels[0].kind, desk::OpenPanelKind::OneFile);
  EXPECT_EQ(h.toolkit.panels[0].identifier, "reference");
  EXPECT_EQ(h.toolkit.panels[0].directory, std::nullopt);
  EXPECT_EQ(h.toolkit.panels[1].message, "Choose 1\u201324 footage clips");
  EXPECT_EQ(h.toolkit.panels[1].identifier, "footage");
  EXPECT_EQ(h.toolkit.panels[1].kind, desk::OpenPanelKind::SeveralFiles);
  EXPECT_EQ(h.toolkit.panels[1].filter_name, "Video");
  EXPECT_EQ(h.toolkit.panels[1].extensions, (std::vector<std::string>{"mp4", "mov", "m4v"}));
  EXPECT_EQ(h.toolkit.panels[2].message, "Choose an output folder");
  EXPECT_EQ(h.toolkit.panels[2].kind, desk::OpenPanelKind::OneFolder);
  EXPECT_EQ(h.toolkit.panels[2].identifier, "output");
  EXPECT_EQ(h.toolkit.panels[2].directory, h.toolkit.videos) << "the output folder's picker starts in Videos";
}

TEST(DeskControllerTest, ANewFootageChoiceReplacesTheList) {
  Harness h;
  h.run(concat(h.chooseAll(), {Step::type("Story"), Step::press("Change Footage"), Step::choose(clips(h, 24)), h.look(), Step::press("Create five cuts")}));
  ASSERT_EQ(h.requests.size(), 1u);
  EXPECT_EQ(h.requests[0].footage, clips(h, 24));
  ASSERT_EQ(h.states.size(), 1u);
  EXPECT_NE(h.states[0].find("Footage selected. | ref.mov | 24 clips \u00b7 c00.mov |"), std::string::npos)
      << h.states[0];
}

TEST(DeskControllerTest, TheProgressAlertShowsTheLastStageTextOfEachTick) {
  Harness h;
  std::promise<void> sent, release;
  std::shared_future<void> sent_future = sent.get_future().share();
  std::shared_future<void> release_future = release.get_future().share();
  h.behaviour = [&](RunRequest& request, ProgressSink& sink) -> std::expected<RunOutcome, std::string> {
    sink.report("Measuring reference cuts and footage scenes");
    sink.report("Preparing the five editorial briefs");
    sink.report("Instagram");
    sent.set_value();
    release_future.wait();
    return fakeOutcome(request.output_dir);
  };
  int ticks = 0;
  bool released = false;
  h.toolkit.on_session_tick = [&](const desk::Alert& alert) {
    // The first tick waits until all three texts are in the channel, so the next tick takes them together.
    if (++ticks == 1) sent_future.wait();
    if (!released && alert.informativeText() == "Instagram") {
      released = true;
      release.set_value();
    }
  };
  h.run(concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts")}));
  ASSERT_TRUE(released);

  std::vector<std::string> shown;
  for (const auto& text : h.toolkit.session_texts) {
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Preparing the workspace\u2026", "Instagram"}));
  EXPECT_EQ(h.toolkit.informative_history,
            (std::vector<std::string>{"Preparing the workspace\u2026", "Measuring reference cuts and footage scenes",
                                      "Preparing the five editorial briefs", "Instagram"}));
  ASSERT_FALSE(h.toolkit.alerts.empty());
  const AlertRecord& progress = h.toolkit.alerts.front();
  EXPECT_TRUE(progress.in_session);
  EXPECT_EQ(progress.message, "Kadrel   /   Making five cuts");
  EXPECT_EQ(progress.buttons, std::vector<std::string>{"Cancel"});
  EXPECT_EQ(progress.mnemonics, "C");
  EXPECT_TRUE(progress.first_button_enabled) << "the run can be cancelled";
  EXPECT_TRUE(progress.has_progress_indicator);
  EXPECT_TRUE(progress.progress_animating);
  EXPECT_EQ(progress.progress_name, "Shots encoded");
}

TEST(DeskControllerTest, TheProgressBarFillsWithTheShotCount) {
  Harness h;
  std::promise<void> first_tick, counted, release;
  std::shared_future<void> first_tick_future = first_tick.get_future().share();
  std::shared_future<void> counted_future = counted.get_future().share();
  std::shared_future<void> release_future = release.get_future().share();
  h.behaviour = [&](RunRequest& request, ProgressSink& sink) -> std::expected<RunOutcome, std::string> {
    // Nothing is counted before the alert's first tick has been seen without a count.
    first_tick_future.wait();
    sink.report("Instagram");
    for (std::size_t done = 0; done <= 3; ++done) sink.report_shots(done, 12);
    counted.set_value();
    release_future.wait();
    return fakeOutcome(request.output_dir);
  };
  std::vector<AlertRecord> ticks;
  bool released = false;
  h.toolkit.on_session_tick = [&](const desk::Alert&) {
    ticks.push_back(h.toolkit.alerts.back());
    if (ticks.size() == 1) {
      first_tick.set_value();
      counted_future.wait();
    }
    if (!released && ticks.size() == 3) {
      released = true;
      release.set_value();
    }
  };
  h.run(concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts")}));
  ASSERT_TRUE(released);
  ASSERT_GE(ticks.size(), 3u);
  // Before any count the bar moves; then it shows the latest count, under the stage text.
  EXPECT_TRUE(ticks[0].progress_indeterminate);
  EXPECT_FALSE(ticks[2].progress_indeterminate);
  EXPECT_EQ(ticks[2].progress_value, 3);
  EXPECT_EQ(ticks[2].progress_maximum, 12);
  EXPECT_EQ(ticks[2].informative, "Instagram");
  EXPECT_EQ(ticks[2].progress_label, "3 of 12 shots encoded");
}

TEST(DeskControllerTest, AfterTheLastShotTheAlertNamesTheJoinAndCheck) {
  Harness h;
  std::promise<void> counted, release;
  std::shared_future<void> counted_future = counted.get_future().share();
  std::shared_future<void> release_future = release.get_future().share();
  h.behaviour = [&](RunRequest& request, ProgressSink& sink) -> std::expected<RunOutcome, std::string> {
    sink.report("X");
    sink.report_shots(12, 12);
    counted.set_value();
    release_future.wait();
    return fakeOutcome(request.output_dir);
  };
  std::vector<AlertRecord> ticks;
  h.toolkit.on_session_tick = [&](const desk::Alert&) {
    if (ticks.empty()) counted_future.wait();
    ticks.push_back(h.toolkit.alerts.back());
    if (ticks.size() == 2) release.set_value();
  };
  h.run(concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts")}));
  ASSERT_GE(ticks.size(), 2u);
  EXPECT_EQ(ticks[1].informative, "Joining and checking the five drafts\u2026");
  EXPECT_EQ(ticks[1].progress_label, "12 of 12 shots encoded");
  EXPECT_TRUE(ticks[1].progress_indeterminate) << "the bar moves again while the drafts are joined";
  EXPECT_TRUE(ticks[1].progress_animating);
}

/// A run that reports its folder and then waits until it is cancelled, as a real run's tools end on a cancel.
std::expected<RunOutcome, std::string> runUntilCancelled(Harness& h, RunRequest& request, ProgressSink& sink,
                                                         bool makes_folder) {
  sink.report("Measuring reference cuts and footage scenes");
  if (makes_folder) {
    const fs::path folder = request.output_dir / "Kadrel-1700000000000";
    fs::create_directory(folder);
    sink.report_run_folder(folder);
  }
  while (!h.group->cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return std::unexpected(RUN_CANCELLED);
}

TEST(DeskControllerTest, ARunIsCancelledByTheAlertOrItsWindow) {
  const std::string cancelled = "Run cancelled: Kadrel-1700000000000 was left unfinished, without Ready.txt. | ref.mov | "
                                "2 clips \u00b7 a.mov | OUT | +--";
  struct Row {
    const char* name;
    std::vector<Step> during;  // what the user does while the run works
    bool makes_folder;
    std::string state;  // "OUT" stands for the output folder's name; empty: the window closed
    std::vector<std::string> alerts;
  };
  const std::string question = "Stop the run and close Kadrel? | Every tool the run started is ended, and its folder "
                               "is left unfinished, without Ready.txt. | [Keep working] [Stop and close]";
  const std::vector<Row> rows = {
      {"the alert's Cancel", {Step::sessionAnswer("Cancel")}, true, cancelled, {}},
      {"the alert destroyed from outside", {Step::destroySessionWindow()}, true, cancelled, {}},
      {"a cancel before the run folder", {Step::sessionAnswer("Cancel")}, false,
       "Run cancelled before it made a run folder. | ref.mov | 2 clips \u00b7 a.mov | OUT | +--", {}},
      {"closing the window, then stopping", {Step::closeDuringSession(), Step::answer("Stop and close")}, true, "",
       {question}},
  };
  for (const Row& row : rows) {
    Harness h;
    h.behaviour = [&h, &row](RunRequest& request, ProgressSink& sink) {
      return runUntilCancelled(h, request, sink, row.makes_folder);
    };
    std::vector<Step> steps = concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts")});
    for (const Step& step : row.during) steps.push_back(step);
    if (!row.state.empty()) steps.push_back(h.look());
    h.run(std::move(steps));
    ASSERT_TRUE(h.group) << row.name;
    EXPECT_TRUE(h.group->cancelled()) << row.name;
    std::string expected = row.state;
    if (auto at = expected.find(" | OUT | "); at != std::string::npos) expected.replace(at + 3, 3, h.temp.path().filename().string());
    if (row.state.empty()) {
      EXPECT_TRUE(h.states.empty()) << row.name;
      EXPECT_EQ(h.toolkit.remaining(), 1u) << row.name << ": the window closed once the run had ended";
    } else {
      EXPECT_EQ(h.states, std::vector<std::string>{expected}) << row.name;
    }
    EXPECT_EQ(h.modalAlerts(), row.alerts) << row.name << ": a cancel is no error";
    EXPECT_EQ(h.toolkit.mismatches, std::vector<std::string>{}) << row.name;
    // While the run winds down, the alert says so and cannot be cancelled twice.
    bool cancelling = false;
    for (const auto& text : h.toolkit.informative_history) cancelling = cancelling || text == "Cancelling the run\u2026";
    if (row.name != std::string("the alert destroyed from outside")) {
      EXPECT_TRUE(cancelling) << row.name;
    }
  }
}

TEST(DeskControllerTest, AToolThatIgnoresTheCancelIsKilledAfterTheGrace) {
  Harness h;
  const fs::path ready = h.temp / "ready";
  const fs::path stubborn =
      testing::write_script(h.temp.path(), "stubborn", "trap '' TERM; touch '" + ready.string() + "'; exec sleep 30\n");
  std::optional<ToolExit> ended;
  h.behaviour = [&](RunRequest&, ProgressSink&) -> std::expected<RunOutcome, std::string> {
    ToolCommand command;
    command.program = stubborn;
    command.group = h.group;
    auto exit = start_and_wait(command);
    if (exit) ended = *exit;
    return std::unexpected(RUN_CANCELLED);
  };
  // Cancel once the tool has set its trap.
  h.toolkit.on_session_tick = [&](const desk::Alert&) {
    while (!fs::exists(ready)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  h.run(concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts"), Step::sessionAnswer("Cancel"), h.look()}));
  ASSERT_TRUE(ended);
  EXPECT_FALSE(ended->exited_normally);
  EXPECT_EQ(ended->status, SIGKILL) << "the tool that ignored SIGTERM was killed";
  ASSERT_EQ(h.states.size(), 1u);
  EXPECT_TRUE(h.states[0].starts_with("Run cancelled before it made a run folder.")) << h.states[0];
  EXPECT_EQ(live_children().live(), 0u);
}

TEST(DeskControllerTest, ClosingDuringARunCanBeTakenBack) {
  Harness h;
  std::atomic<bool> asked = false;
  h.behaviour = [&](RunRequest& request, ProgressSink&) -> std::expected<RunOutcome, std::string> {
    while (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fakeOutcome(request.output_dir);
  };
  // Once the question has been answered, the run may end.
  h.toolkit.on_session_tick = [&](const desk::Alert&) {
    if (h.modalAlerts().size() == 1) asked = true;
  };
  h.run(concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts"), Step::closeDuringSession(),
                               Step::answer("Keep working"), h.look()}));
  // The answer came before the run ended: the run went on and finished.
  ASSERT_EQ(h.states.size(), 1u);
  EXPECT_TRUE(h.states[0].starts_with("Five edits ready.")) << h.states[0];
  EXPECT_FALSE(h.group->cancelled());
  EXPECT_EQ(h.toolkit.mismatches, std::vector<std::string>{});
}

TEST(DeskControllerTest, ACancelThatComesTooLateLeavesTheFinishedRun) {
  Harness h;
  std::atomic<bool> finished = false, released = false;
  h.behaviour = [&](RunRequest& request, ProgressSink&) -> std::expected<RunOutcome, std::string> {
    EXPECT_TRUE(h.group->finish());
    finished = true;
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fakeOutcome(request.output_dir);
  };
  int ticks = 0;
  h.toolkit.on_session_tick = [&](const desk::Alert&) {
    // The first tick waits for the run to pass its point of no return; the Cancel comes after it.
    if (++ticks == 1) {
      while (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      released = true;
    }
  };
  h.run(concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts"), Step::sessionAnswer("Cancel"), h.look()}));
  ASSERT_EQ(h.states.size(), 1u);
  EXPECT_TRUE(h.states[0].starts_with("Five edits ready.")) << h.states[0];
  EXPECT_FALSE(h.group->cancelled());
  EXPECT_TRUE(h.modalAlerts().empty());
}

TEST(DeskControllerTest, PicksThatCannotBeUsedAreRefusedAtOnceWithTheirNames) {
  struct Row {
    const char* name;
    std::function<std::vector<Step>(Harness&)> script;
    std::string alert;  // "TEMP" stands for the temporary folder
    std::string state;
  };
  const std::vector<Row> rows = {
      {"a reference that is not there",
       [](Harness& h) { return std::vector<Step>{Step::press("Choose Style reference"), Step::choose({h.temp / "c"})}; },
       "Kadrel | c: No such file or directory (os error 2) | [Back]",
       "Ready to try again. | One video to guide the pacing | 1\u201324 original clips | Where to save the finished "
       "edits | ---"},
      {"a folder among the clips",
       [](Harness& h) {
         fs::create_directory(h.temp / "clips");
         return std::vector<Step>{Step::press("Choose Footage"), Step::choose({h.clip("a.mov"), h.temp / "clips"})};
       },
       "Kadrel | clips: Is a directory (os error 21) | [Back]",
       "Ready to try again. | One video to guide the pacing | 1\u201324 original clips | Where to save the finished "
       "edits | ---"},
      {"an output folder that is a file",
       [](Harness& h) { return std::vector<Step>{Step::press("Choose Output folder"), Step::choose({h.clip("a.mov")})}; },
       "Kadrel | Output folder TEMP/a.mov: Not a directory (os error 20) | [Back]",
       "Ready to try again. | One video to guide the pacing | 1\u201324 original clips | Where to save the finished "
       "edits | ---"},
  };
  for (const Row& row : rows) {
    Harness h;
    std::vector<Step> steps = row.script(h);
    steps.push_back(Step::answer("Back"));
    steps.push_back(h.look());
    h.run(std::move(steps));
    std::string alert = row.alert;
    if (auto at = alert.find("TEMP"); at != std::string::npos) alert.replace(at, 4, h.temp.path().string());
    EXPECT_EQ(h.modalAlerts(), std::vector<std::string>{alert}) << row.name;
    EXPECT_EQ(h.states, std::vector<std::string>{row.state}) << row.name;
    EXPECT_EQ(h.toolkit.mismatches, std::vector<std::string>{}) << row.name;
  }
}

TEST(DeskControllerTest, TheBriefHasTheKeyboardAfterEveryPickerAndAlert) {
  Harness h;
  std::vector<std::string> focus_after;
  auto focus = [&] {
    return Step::then([&] { focus_after.push_back(h.toolkit.focus_log.empty() ? "" : h.toolkit.focus_log.back()); });
  };
  h.run({Step::press("Choose Style reference"), Step::cancelPanel(), focus(), Step::press("Choose Footage"),
         Step::choose(clips(h, 25)), Step::answer("Back"), focus(), Step::press("Choose Output folder"),
         Step::choose({h.temp.path()}), focus()});
  EXPECT_EQ(focus_after, (std::vector<std::string>{"TextView", "TextView", "TextView"}));
  EXPECT_EQ(h.toolkit.mismatches, std::vector<std::string>{});
}

TEST(DeskControllerTest, SendToTheEditorHandsOffTheChosenDrafts) {
  const std::string choice = std::string(SEND_MESSAGE) + " | " + std::string(SEND_INFORMATIVE) +
                             " | [Cancel] [All five] [Instagram] [TikTok] [Facebook] [YouTube] [X]";
  // The result alert of each answer, as the hand-off's own texts give it for this run folder.
  auto result = [](HandOffResult r) {
    return std::function<std::string(const fs::path&)>([r](const fs::path& run) {
      const HandOffAlertText text = handOffAlertText(r, run);
      return text.message + " | " + text.informative + " | [OK]";
    });
  };
  struct Row {
    const char* answer;
    std::vector<std::size_t> sent;
    HandOffResult result;
    bool result_alert;
  };
  const std::vector<Row> cases = {
      {"Cancel", {}, HandOffResult::Accepted, false},
      {"All five", {0, 1, 2, 3, 4}, HandOffResult::Accepted, true},
      {"Instagram", {0}, HandOffResult::FilesChanged, true},
      {"TikTok", {1}, HandOffResult::ManualImport, true},
      {"X", {4}, HandOffResult::Accepted, true},
  };
  for (const Row& c : cases) {
    Harness h;
    h.hand_off_result = c.result;
    std::vector<Step> steps = concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts"),
                                                     Step::press(SEND_BUTTON), Step::answer(c.answer)});
    if (c.result_alert) steps.push_back(Step::answer("OK"));
    fs::path run_folder;
    steps.push_back(Step::then([&] {
      for (const fs::path& entry : fs::directory_iterator(h.temp.path()))
        if (entry.filename().string().starts_with("Kadrel-")) run_folder = entry;
    }));
    steps.push_back(h.look());
    h.run(std::move(steps));
    std::vector<std::string> expected{choice};
    if (c.result_alert) expected.push_back(result(c.result)(run_folder));
    EXPECT_EQ(h.modalAlerts(), expected) << c.answer;
    ASSERT_EQ(h.handed_off.size(), c.sent.empty() ? 0u : 1u) << c.answer;
    if (!c.sent.empty()) {
      std::vector<std::string> names;
      for (const auto& path : h.handed_off[0]) names.push_back(path.filename().string());
      std::vector<std::string> wanted;
      const char* all[] = {"Instagram.mp4", "TikTok.mp4", "Facebook.mp4", "YouTube.mp4", "X.mp4"};
      for (std::size_t i : c.sent) wanted.push_back(all[i]);
      EXPECT_EQ(names, wanted) << c.answer;
    }
    ASSERT_EQ(h.states.size(), 1u);
    EXPECT_TRUE(h.states[0].starts_with("Five edits ready.")) << "the status stays: " << h.states[0];
    EXPECT_EQ(h.toolkit.mismatches, std::vector<std::string>{}) << c.answer;
  }
}

TEST(DeskControllerTest, AButtonCodeWithoutARenderedFileSendsNothing) {
  Harness h;
  h.behaviour = [](RunRequest& request, ProgressSink&) -> std::expected<RunOutcome, std::string> {
    RunOutcome outcome = fakeOutcome(request.output_dir);
    outcome.rendered_files.resize(2);
    return outcome;
  };
  h.run(concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts"), Step::press(SEND_BUTTON),
                               Step::answer("Facebook"), Step::press(SEND_BUTTON), Step::answerCode(1007)}));
  EXPECT_TRUE(h.handed_off.empty());
  EXPECT_EQ(h.modalAlerts().size(), 2u) << "only the two choice dialogs";
}

TEST(DeskControllerTest, ClosingDuringTheReviewEndsTheApplication) {
  Harness h;
  h.run(concat(h.chooseAll(), {Step::type("Story"), Step::press("Create five cuts"), Step::press("Review"),
                               Step::press(SHOW_FOLDER), Step::menu("Quit")}));
  EXPECT_EQ(h.toolkit.file_viewer_requests.size(), 1u);
  // The closing ended the controller: the queued final close was never needed.
  EXPECT_EQ(h.toolkit.remaining(), 1u);
  EXPECT_EQ(h.toolkit.mismatches, std::vector<std::string>{});
}

TEST(DeskControllerTest, AWindowThatCannotBeBuiltIsReported) {
  ScriptedToolkit toolkit;
  toolkit.fail_document_view = true;
  toolkit.queue({Step::answer("Quit")});
  const auto ran = runDesk(toolkit, {});
  ASSERT_EQ(toolkit.alerts.size(), 1u);
  EXPECT_EQ(alertLine(toolkit.alerts[0]), "Could not open Kadrel | Kadrel could not create the brief editor | [Quit]");
  EXPECT_EQ(toolkit.remaining(), 0u);
  // And the program's exit says so too.
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "Kadrel could not create the brief editor");
}

TEST(DeskControllerDeathTest, RefusesToRunOffTheMainThread) {
  EXPECT_DEATH(
      {
        std::thread other([] {
          ScriptedToolkit toolkit;
          runDesk(toolkit, {});
        });
        other.join();
      },
      std::string(NOT_MAIN_THREAD));
  EXPECT_DEATH(
      {
        std::thread other([] { runDesktop(); });
        other.join();
      },
      std::string(NOT_MAIN_THREAD));
}

TEST(DeskControllerTest, RowLabels) {
  const struct {
    fs::path path;
    const char* name;
  } names[] = {{"/v/clip.mov", "clip.mov"}, {"/v/Drafts/", "Drafts"}, {"/", ""}, {"relative.mp4", "relative.mp4"},
               {"/v/..", ""},               {"/v/caf\xc3\xa9", "caf\u00e9"}};
  for (const auto& n : names) EXPECT_EQ(finalComponentName(n.path), n.name) << n.path;
  EXPECT_EQ(footageLabel({}), "");
  EXPECT_EQ(footageLabel({"/a/one.mov"}), "one.mov");
  EXPECT_EQ(footageLabel({"/a/one.mov", "/b/two.mov", "/c/three.mov"}), "3 clips \u00b7 one.mov");
}

TEST(DeskControllerTest, Durations) {
  using std::chrono::milliseconds;
  const struct {
    milliseconds elapsed;
    const char* text;
  } rows[] = {{milliseconds(0), "0 s"},        {milliseconds(59999), "59 s"},       {milliseconds(60000), "1 min 0 s"},
              {milliseconds(185000), "3 min 5 s"}, {milliseconds(3599999), "59 min 59 s"}, {milliseconds(3720000), "1 h 2 min"}};
  for (const auto& row : rows) EXPECT_EQ(durationText(row.elapsed), row.text) << row.elapsed.count();
}

}  // namespace
}  // namespace kadrel::ui
