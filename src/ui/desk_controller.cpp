#include "ui/desk_controller.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <system_error>
#include <thread>

#include "system/files.h"
#include "common/replace_all.h"
#include "common/utf8.h"
#include "desk/desk_window.h"
#include "media/probe.h"
#include "parallel/worker_pool.h"
#include "run/draft_run.h"
#include "run/progress_sinks.h"
#include "ui/alerts.h"
#include "ui/pickers.h"
#include "viewer/review_viewer.h"

namespace kadrel::ui {

namespace {

using desk::DeskAction;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto TICK = 32ms;
// The progress alert's accessory: the bar, and the shot count under it.
constexpr desk::Rect PROGRESS_AREA{0, 0, 435, 42};
constexpr desk::Rect PROGRESS_BAR_FRAME{0, 24, 435, 18};
constexpr desk::Rect PROGRESS_COUNT_FRAME{0, 0, 435, 18};

[[noreturn]] void stopProgram(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

/// The user's choices and the last run's result.
struct DeskState {
  std::optional<std::filesystem::path> reference;
  std::vector<std::filesystem::path> footage;
  std::optional<std::filesystem::path> output;
  std::string status = START_STATUS;
  std::optional<RunOutcome> outcome;
};

/// The status after a choice: what is still missing, else what was chosen.
std::string statusAfterChoice(const DeskState& state, const char* chosen) {
  if (!state.reference) return MISSING_REFERENCE;
  if (state.footage.empty()) return MISSING_FOOTAGE;
  if (!state.output) return MISSING_OUTPUT;
  return chosen;
}

/// How a run on the worker ended, as the window saw it.
struct RunEnd {
  std::expected<RunOutcome, std::string> result;
  bool cancelled = false;  ///< the user cancelled it in time: the run folder has no Ready.txt
  bool close = false;      ///< the user asked to close the window meanwhile
  std::optional<std::filesystem::path> run_folder;
  Clock::duration took{};
};

/// Runs the request on a worker thread while a progress alert shows its stage
/// texts and shot count, and cancels it when the user asks (the alert's Cancel,
/// Escape, its window closed or destroyed, or the main window closed and the
/// question answered); returns once the worker has been joined.
RunEnd runWithProgress(desk::DeskWindow& desk, desk::Toolkit& toolkit, const DraftRun& run, RunRequest request) {
  const auto started = Clock::now();
  auto alert = makeAlert(toolkit, PROGRESS_TITLE, PROGRESS_FIRST_TEXT, PROGRESS_BUTTON);
  auto area = toolkit.makeView();
  area->setFrame(PROGRESS_AREA);
  auto indicator = toolkit.makeProgressIndicator();
  indicator->setFrame(PROGRESS_BAR_FRAME);
  indicator->setIndeterminate(true);
  indicator->setAccessibilityLabel(PROGRESS_NAME);
  area->addSubview(indicator);
  auto count = toolkit.makeLabel("");
  count->setFont({12, false});
  count->setTextColour(desk::Colour::SecondaryLabel);
  count->setFrame(PROGRESS_COUNT_FRAME);
  area->addSubview(count);
  alert->setAccessoryView(area);
  alert->layout();
  desk::Window& alert_window = alert->window();
  alert_window.center();
  desk::ModalSession session = toolkit.beginModalSession(alert_window);

  auto group = std::make_shared<ChildGroup>();
  auto [sender, receiver] = make_text_channel();
  std::promise<std::expected<RunOutcome, std::string>> promise;
  std::future<std::expected<RunOutcome, std::string>> result = promise.get_future();
  std::thread worker;
  try {
    worker = std::thread([run, group, request = std::move(request), sender = std::move(sender),
                          promise = std::move(promise)]() mutable {
      DesktopSink sink(std::move(sender));
      try {
        promise.set_value(run(std::move(request), sink, group));
      } catch (...) {
        // The run ended without a result; the main thread reports it.
        promise.set_exception(std::current_exception());
      }
    });
  } catch (const std::system_error&) {
    stopProgram(THREAD_FAILED);
  }
  indicator->startAnimation();

  RunEnd end;
  std::optional<Clock::time_point> cancelled_at;
  bool killed = false;
  desk.delegate().setHoldsCloses(true);
  auto cancel = [&] {
    // Too late once the run has finished: it then ends as a finished run.
    if (cancelled_at || !group->cancel()) return;
    cancelled_at = Clock::now();
    alert->setInformativeText(CANCELLING);
    alert->buttons().front()->setEnabled(false);
  };
  while (result.wait_for(0s) != std::future_status::ready) {
    while (std::optional<std::string> text = receiver.try_receive()) {
      if (!cancelled_at) alert->setInformativeText(std::move(*text));
    }
    // The shot count fills the bar and is written under it; until the first count
    // the bar keeps moving, and again once the last shot is in and the drafts are joined.
    if (std::optional<ShotCount> shots = receiver.try_receive_shots(); shots && shots->total > 0) {
      const bool all_in = shots->done >= shots->total;
      if (indicator->isIndeterminate() != all_in) indicator->setIndeterminate(all_in);
      indicator->setMaxValue(static_cast<double>(shots->total));
      indicator->setDoubleValue(static_cast<double>(shots->done));
      count->setString(shot_count_text(*shots));
      if (all_in && !cancelled_at) alert->setInformativeText(JOINING);
    }
    if (auto folder = receiver.try_receive_run_folder()) end.run_folder = std::move(*folder);
    if (toolkit.runModalSession(session) != desk::MODAL_CONTINUE) cancel();
    if (desk.delegate().takeCloseRequest()) {
      if (cancelled_at) {
        end.close = true;
      } else if (makeAlert(toolkit, CLOSE_DURING_RUN, CLOSE_DURING_RUN_INFORMATIVE, KEEP_WORKING, STOP_AND_CLOSE)
                     ->runModal() == desk::ALERT_FIRST_BUTTON + 1) {
        end.close = true;
        cancel();
      }
    }
    // As a stop signal does: a tool that has not ended within the grace is killed.
    if (cancelled_at && !killed && Clock::now() - *cancelled_at >= END_GRACE) {
      group->kill_remaining();
      killed = true;
    }
    std::this_thread::sleep_for(TICK);
  }
  desk.delegate().setHoldsCloses(false);
  toolkit.endModalSession(session);
  alert_window.orderOut();
  if (auto folder = receiver.try_receive_run_folder()) end.run_folder = std::move(*folder);

  worker.join();
  end.took = Clock::now() - started;
  try {
    end.result = result.get();
  } catch (...) {
    end.result = std::unexpected(RENDER_WORKER_STOPPED);
  }
  // A cancel that came too late leaves a finished run.
  end.cancelled = cancelled_at.has_value() && !end.result;
  return end;
}

std::expected<void, std::string> createCuts(desk::DeskWindow& window, desk::Toolkit& toolkit,
                                            const DeskServices& services, DeskState& state) {
  const std::string typed = window.briefText();
  const std::string_view brief = is_valid_utf8(typed) ? trim_unicode(typed) : std::string_view();
  if (brief.empty()) return std::unexpected(NO_BRIEF);
  if (brief.size() > MAX_BRIEF_BYTES) {
    const std::string text = replace_all(BRIEF_TOO_LONG, "{bytes}", std::to_string(brief.size()));
    return std::unexpected(replace_all(text, "{limit}", std::to_string(MAX_BRIEF_BYTES)));
  }
  if (!state.output) return std::unexpected(NO_FOLDER);
  if (!state.reference) return std::unexpected(NO_REFERENCE);

  state.outcome.reset();
  RunRequest request{std::string(brief), *state.reference, state.footage, *state.output};
  RunEnd end = runWithProgress(window, toolkit, services.run, std::move(request));
  // Presses while the alert was gone were aimed at a window that was not waiting for them; a close stays.
  if (window.delegate().pending() != static_cast<std::uint8_t>(DeskAction::WindowClosed))
    window.delegate().setPending(desk::NO_ACTION);
  if (end.close) window.window().performClose();
  if (end.cancelled) {
    state.status = end.run_folder ? replace_all(RUN_CANCELLED_STATUS, "{folder}", finalComponentName(*end.run_folder))
                                  : RUN_CANCELLED_EARLY;
    return {};
  }
  if (!end.result) {
    // Closing was asked for: the error is not worth an alert the user must dismiss first.
    if (end.close) return {};
    return std::unexpected(end.result.error());
  }
  state.outcome = std::move(*end.result);
  const std::string made = replace_all(RUN_FOLDER_MADE, "{folder}", finalComponentName(state.outcome->run_folder));
  state.status = std::string(RUN_FINISHED) + " " +
                 replace_all(made, "{time}",
                             durationText(std::chrono::duration_cast<std::chrono::milliseconds>(end.took)));
  return {};
}

/// A picked file must be there and a regular file; the message names it.
std::expected<void, std::string> checkPickedFile(const std::filesystem::path& path) {
  if (auto checked = check_regular_file(path); !checked) return std::unexpected(input_message(path, checked.error()));
  return {};
}

std::expected<void, std::string> handle(DeskAction action, desk::DeskWindow& window, desk::Toolkit& toolkit,
                                        const DeskServices& services, DeskState& state) {
  switch (action) {
    case DeskAction::ChooseReference:
      if (auto chosen = chooseReference(toolkit)) {
        if (auto checked = checkPickedFile(*chosen); !checked) return checked;
        state.reference = std::move(*chosen);
        state.outcome.reset();
        state.status = statusAfterChoice(state, REFERENCE_SELECTED);
      }
      return {};
    case DeskAction::ChooseFootage:
      if (auto chosen = chooseFootage(toolkit)) {
        if (chosen->empty() || chosen->size() > MAX_FOOTAGE) return std::unexpected(WRONG_CLIP_COUNT);
        for (const auto& clip : *chosen)
          if (auto checked = checkPickedFile(clip); !checked) return checked;
        state.footage = std::move(*chosen);
        state.outcome.reset();
        state.status = statusAfterChoice(state, FOOTAGE_SELECTED);
      }
      return {};
    case DeskAction::ChooseOutput:
      if (auto chosen = chooseOutputFolder(toolkit)) {
        if (auto checked = check_output_folder(*chosen); !checked) return checked;
        state.output = std::move(*chosen);
        state.outcome.reset();
        state.status = statusAfterChoice(state, OUTPUT_SELECTED);
      }
      return {};
    case DeskAction::CreateCuts:
      return createCuts(window, toolkit, services, state);
    case DeskAction::Review:
      if (state.outcome) return viewer::showReview(window, state.outcome->run_folder, state.outcome->review_page);
      return {};
    case DeskAction::ShowFolder:
      return {};
    case DeskAction::SendToEditor:
      if (state.outcome)
        sendToEditor(toolkit, state.outcome->run_folder, state.outcome->rendered_files, services.hand_off);
      return {};
    case DeskAction::WindowClosed:
      return {};
  }
  return {};
}

}  // namespace

std::string finalComponentName(const std::filesystem::path& path) {
  std::filesystem::path name = path.filename();
  // "folder/" names the folder; the root and ".." name nothing.
  if (name.empty() && path.has_relative_path()) name = path.parent_path().filename();
  if (name.empty() || name == "." || name == "..") return "";
  return decode_lossy(name.native());
}

std::string footageLabel(const std::vector<std::filesystem::path>& footage) {
  if (footage.empty()) return "";
  const std::string first = finalComponentName(footage.front());
  if (footage.size() == 1) return first;
  return std::to_string(footage.size()) + " clips \u00b7 " + first;
}

std::string durationText(std::chrono::milliseconds elapsed) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  if (seconds < 60) return std::to_string(seconds) + " s";
  if (seconds < 3600) return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds % 3600 / 60) + " min";
}

std::expected<void, std::string> runDesk(desk::Toolkit& toolkit, const DeskServices& services) {
  if (!toolkit.isMainThread()) stopProgram(NOT_MAIN_THREAD);
  toolkit.finishLaunching();
  toolkit.activateIgnoringOtherApps();

  auto created = desk::DeskWindow::create(toolkit);
  if (!created) {
    makeAlert(toolkit, OPEN_FAILED_TITLE, created.error(), OPEN_FAILED_BUTTON)->runModal();
    return std::unexpected(created.error());
  }
  std::unique_ptr<desk::DeskWindow> window = std::move(*created);
  window->delegate().setBriefLimit(MAX_BRIEF_BYTES);
  DeskState state;

  for (;;) {
    const std::string reference = state.reference ? finalComponentName(*state.reference) : "";
    const std::string output = state.output ? finalComponentName(*state.output) : "";
    const bool can_create = state.reference && !state.footage.empty() && state.output;
    window->refresh(reference, footageLabel(state.footage), output, state.status, can_create,
                    state.outcome.has_value());

    const DeskAction action = window->nextAction();
    if (action == DeskAction::WindowClosed) break;
    auto handled = handle(action, *window, toolkit, services, state);
    if (!handled) {
      state.status = TRY_AGAIN;
      makeAlert(toolkit, ERROR_TITLE, handled.error(), ERROR_BUTTON)->runModal();
    }
    // Pickers, alerts and the review all end with the keyboard back in the brief.
    window->focusBrief();
  }
  return {};
}

}  // namespace kadrel::ui
