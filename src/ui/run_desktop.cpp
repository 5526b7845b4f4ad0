#include "ui/run_desktop.h"

#include <cstdio>
#include <cstdlib>

#include "desk/toolkit_module.h"
#include "run/draft_run.h"
#include "ui/editor_handoff.h"
#include "ui/desk_controller.h"

void runDesktop() {
  using namespace kadrel;
  using namespace kadrel::ui;
  if (!desk::isMainThread()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(NOT_MAIN_THREAD.size()), NOT_MAIN_THREAD.data());
    std::abort();
  }
  auto loaded = desk::loadGtkToolkit();
  if (!loaded) {
    std::fprintf(stderr, "%s: %s\n", OPEN_FAILED_TITLE, loaded.error().c_str());
    return;
  }
  std::unique_ptr<desk::Toolkit> toolkit = std::move(*loaded);
  if (!toolkit) {
    std::fprintf(stderr, "%s: %s\n", OPEN_FAILED_TITLE, "no display");
    return;
  }
  const DeskServices services{
      [](RunRequest request, ProgressSink& sink, const std::shared_ptr<ChildGroup>& group) {
        return run_draft(std::move(request), sink, ToolRunner(default_tool_folders(), group));
      },
      [](std::span<const RenderedFile> files) { return handOffToEditor(files); },
  };
  runDesk(*toolkit, services);
}
