#include <cstdio>
#include <cstdlib>

#include "desk/toolkit.h"
#include "main/draft_run.h"
#include "ui/capcut_handoff.h"
#include "ui/desk_controller.h"

void runDesktop() {
  using namespace kadrel;
  using namespace kadrel::ui;
  if (!desk::isMainThread()) {
    std::fprintf(stderr, "%s\n", NOT_MAIN_THREAD);
    std::abort();
  }
  std::unique_ptr<desk::Toolkit> toolkit = desk::makeGtkToolkit();
  if (!toolkit) {
    std::fprintf(stderr, "%s: %s\n", OPEN_FAILED_TITLE, "no display");
    return;
  }
  const DeskServices services{
      [](RunRequest request, ProgressSink& sink) { return run_draft(std::move(request), sink); },
      [](std::span<const RenderedFile> files) { return handOffToEditor(files); },
  };
  runDesk(*toolkit, services);
}
