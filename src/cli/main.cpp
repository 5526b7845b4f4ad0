// kadrel: five short-video drafts from a brief, a style reference and footage.
#include <unistd.h>

#include <string>
#include <vector>

#include "system/files.h"
#include "cli/command_line.h"
#include "system/process_start.h"
#include "system/stop_signals.h"

#ifdef KADREL_HAS_DESKTOP
#include "ui/run_desktop.h"
#endif

int main(int argc, char** argv) {
  // First of all: a closed standard descriptor would be the next file's number,
  // and progress lines would land inside it.
  if (!kadrel::open_missing_standard_streams()) return 1;  // with nowhere to say so
  kadrel::ignore_broken_pipes();
  if (auto watching = kadrel::watch_stop_signals(); !watching) {
    (void)kadrel::write_all(STDERR_FILENO, watching.error() + "\n");
    return 1;
  }

  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (arguments.empty()) {
#ifdef KADREL_HAS_DESKTOP
    auto opened = runDesktop();
    if (kadrel::stop_requested()) kadrel::await_stop();
    if (!opened) {
      (void)kadrel::write_all(STDERR_FILENO, opened.error() + "\n");
      return 1;
    }
    return 0;
#else
    (void)kadrel::write_all(STDERR_FILENO, std::string(kadrel::NO_DESKTOP) + "\n");
    return 1;
#endif
  }
  return kadrel::run_command_line(arguments);
}
