#include "ui/run_desktop.h"

#include <cstdio>
#include <cstdlib>

#include "desk/toolkit_module.h"
#include "run/draft_run.h"
#include "run/run_tools.h"
#include "ui/editor_handoff.h"
#include "ui/desk_controller.h"

std::expected<void, std::string> runDesktop() {
  using namespace kadrel;
  using namespace kadrel::ui;
  if (!desk::isMainThread()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(NOT_MAIN_THREAD.size()), NOT_MAIN_THREAD.data());
    std::abort();
  }
  auto loaded = desk::loadGtkToolkit();
  if (!loaded) return std::unexpected(std::string(OPEN_FAILED_TITLE) + ": " + loaded.error());
  std::unique_ptr<desk::Toolkit> toolkit = std::move(*loaded);
  if (!toolkit) return std::unexpected(std::string(OPEN_FAILED_TITLE) + ": " + NO_DISPLAY);
  const DeskServices services{
      [](RunRequest request, ProgressSink& sink,
         const std::shared_ptr<ChildGroup>& group) -> std::expected<RunOutcome, std::string> {
        auto tools = program_tools();
        if (!tools) return std::unexpected(std::move(tools.error()));
        return run_draft(std::move(request), sink, tools->in_group(group));
      },
      [](std::span<const RenderedFile> files) { return handOffToEditor(files); },
  };
  auto ran = runDesk(*toolkit, services);
  if (!ran) return std::unexpected(std::string(OPEN_FAILED_TITLE) + ": " + ran.error());
  return {};
}
