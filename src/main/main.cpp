// kadrel: five short-video drafts from a brief, a style reference and footage.
#include <string>
#include <vector>

#include "main/command_line.h"

#ifdef KADREL_HAS_DESKTOP
#include "main/desktop_entry.h"
#else
#include <unistd.h>

#include "common/files.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (arguments.empty()) {
#ifdef KADREL_HAS_DESKTOP
    runDesktop();
    return 0;
#else
    (void)kadrel::write_all(STDERR_FILENO, std::string(kadrel::NO_DESKTOP) + "\n");
    return 1;
#endif
  }
  return kadrel::run_command_line(arguments);
}
