#include "ui/desk_controller.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "system/files.h"
#include "desk/desk_window.h"
#include "desk/toolkit_scripted.h"
#include "test_support.h"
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
  return status + " | " + values[0] + " | " + values[1] + " | " + values[2] + " | " + enabled("Create five cuts") +
         enabled("Review") + enabled(SEND_BUTTON.c_str());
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
        [this](RunRequest request, ProgressSink& sink) {
          requests.push_back(request);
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

  fs::path clip(const std::string& name) const { return temp / name; }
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
  const std::string ready = "Five edits ready. Review the cuts and Shotcut steps.";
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
        "Reference selected. | ref.mov | 1\u201324 original clips | Where to save the finished edits | ---",
        "Footage selected. | ref.mov | 2 clips \u00b7 a.mov | Where to save the finished edits | ---",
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
      {"a brief over 8192 bytes is refused",
       [](Harness& h) {
         return concat(h.chooseAll(), {Step::type(" " + std::string(8193, 'b') + " "), Step::press("Create five cuts"), Step::answer("Back")});
       },
       nullptr,
       {},
       {"Kadrel | Enter a short brief before making drafts. | [Back]"},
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
      {"the root folder is chosen but has no name",
       [](Harness& h) {
         return std::vector<Step>{Step::press("Choose Style reference"), Step::choose({h.clip("ref.mov")}),
                                  Step::press("Choose Footage"), Step::choose({h.clip("a.mov")}),
                                  Step::press("Choose Output folder"), Step::choose({"/"}), h.look()};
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
       {"Reference selected. | caf\ufffd.mov | 1\u201324 original clips | Where to save the finished edits | ---"},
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
  EXPECT_EQ(h.toolkit.panels[1].message, "Select 1\u201324 original clips");
  EXPECT_EQ(h.toolkit.panels[1].kind, desk::OpenPanelKind::SeveralFiles);
  EXPECT_EQ(h.toolkit.panels[1].filter_name, "Video");
  EXPECT_EQ(h.toolkit.panels[1].extensions, (std::vector<std::string>{"mp4", "mov", "m4v"}));
  EXPECT_EQ(h.toolkit.panels[2].message, "Choose a project folder");
  EXPECT_EQ(h.toolkit.panels[2].kind, desk::OpenPanelKind::OneFolder);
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
  EXPECT_EQ(progress.buttons, std::vector<std::string>{"Working\u2026"});
  EXPECT_FALSE(progress.first_button_enabled);
  EXPECT_TRUE(progress.has_progress_indicator);
  EXPECT_TRUE(progress.progress_animating);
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
                               Step::press(SHOW_FOLDER), Step::menu("Quit Kadrel")}));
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

}  // namespace
}  // namespace kadrel::ui
