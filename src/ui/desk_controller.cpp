#include "ui/desk_controller.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <system_error>
#include <thread>

#include "system/files.h"
#include "common/utf8.h"
#include "desk/desk_window.h"
#include "parallel/worker_pool.h"
#include "run/progress_sinks.h"
#include "ui/alerts.h"
#include "ui/pickers.h"
#include "viewer/review_viewer.h"

namespace kadrel::ui {

namespace {

using desk::DeskAction;
using namespace std::chrono_literals;

constexpr auto TICK = 32ms;
constexpr desk::Rect PROGRESS_FRAME{0, 0, 435, 18};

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

/// Runs the request on a worker thread while a progress alert shows its stage
/// texts; returns the run's result once the worker has been joined.
std::expected<RunOutcome, std::string> runWithProgress(desk::Toolkit& toolkit, const DraftRun& run,
                                                       RunRequest request) {
  auto alert = makeAlert(toolkit, PROGRESS_TITLE, PROGRESS_FIRST_TEXT, PROGRESS_BUTTON);
  alert->buttons().at(0)->setEnabled(false);
  auto indicator = toolkit.makeProgressIndicator();
  indicator->setFrame(PROGRESS_FRAME);
  indicator->setIndeterminate(true);
  alert->setAccessoryView(indicator);
  alert->layout();
  desk::Window& alert_window = alert->window();
  alert_window.center();
  desk::ModalSession session = toolkit.beginModalSession(alert_window);

  auto [sender, receiver] = make_text_channel();
  std::promise<std::expected<RunOutcome, std::string>> promise;
  std::future<std::expected<RunOutcome, std::string>> result = promise.get_future();
  std::thread worker;
  try {
    worker = std::thread([run, request = std::move(request), sender = std::move(sender),
                          promise = std::move(promise)]() mutable {
      DesktopSink sink(std::move(sender));
      try {
        promise.set_value(run(std::move(request), sink));
      } catch (...) {
        // The run ended without a result; the main thread reports it.
        promise.set_exception(std::current_exception());
      }
    });
  } catch (const std::system_error&) {
    stopProgram(THREAD_FAILED);
  }
  indicator->startAnimation();

  while (result.wait_for(0s) != std::future_status::ready) {
    while (std::optional<std::string> text = receiver.try_receive()) alert->setInformativeText(std::move(*text));
    // The shot count fills the bar under the stage text; until the first count it keeps moving.
    if (std::optional<ShotCount> shots = receiver.try_receive_shots(); shots && shots->total > 0) {
      if (indicator->isIndeterminate()) indicator->setIndeterminate(false);
      indicator->setMaxValue(static_cast<double>(shots->total));
      indicator->setDoubleValue(static_cast<double>(shots->done));
    }
    toolkit.runModalSession(session);
    std::this_thread::sleep_for(TICK);
  }
  toolkit.endModalSession(session);
  alert_window.orderOut();

  worker.join();
  try {
    return result.get();
  } catch (...) {
    return std::unexpected(RENDER_WORKER_STOPPED);
  }
}

std::expected<void, std::string> createCuts(desk::DeskWindow& window, desk::Toolkit& toolkit,
                                            const DeskServices& services, DeskState& state) {
  const std::string typed = window.briefText();
  const std::string_view brief = is_valid_utf8(typed) ? trim_unicode(typed) : std::string_view();
  if (brief.empty() || brief.size() > MAX_BRIEF_BYTES) return std::unexpected(NO_BRIEF);
  if (!state.output) return std::unexpected(NO_FOLDER);
  if (!state.reference) return std::unexpected(NO_REFERENCE);

  state.outcome.reset();
  RunRequest request{std::string(brief), *state.reference, state.footage, *state.output};
  auto outcome = runWithProgress(toolkit, services.run, std::move(request));
  if (!outcome) return std::unexpected(outcome.error());
  state.outcome = std::move(*outcome);
  state.status = RUN_FINISHED;
  return {};
}

std::expected<void, std::string> handle(DeskAction action, desk::DeskWindow& window, desk::Toolkit& toolkit,
                                        const DeskServices& services, DeskState& state) {
  switch (action) {
    case DeskAction::ChooseReference:
      if (auto chosen = chooseReference(toolkit)) {
        state.reference = std::move(*chosen);
        state.outcome.reset();
        state.status = REFERENCE_SELECTED;
      }
      return {};
    case DeskAction::ChooseFootage:
      if (auto chosen = chooseFootage(toolkit)) {
        if (chosen->empty() || chosen->size() > MAX_FOOTAGE) return std::unexpected(WRONG_CLIP_COUNT);
        state.footage = std::move(*chosen);
        state.outcome.reset();
        state.status = FOOTAGE_SELECTED;
      }
      return {};
    case DeskAction::ChooseOutput:
      if (auto chosen = chooseOutputFolder(toolkit)) {
        state.output = std::move(*chosen);
        state.outcome.reset();
        state.status = OUTPUT_SELECTED;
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
