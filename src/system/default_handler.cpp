#include "system/default_handler.h"

#include "system/child_door.h"
#include "system/files.h"

namespace kadrel {

std::expected<void, std::string> open_with_default_handler(const std::filesystem::path& path,
                                                           const DefaultOpener& opener) {
  ToolCommand command{opener.program, opener.arguments};
  // One argument, never a shell word; made absolute so that no name can read as an option.
  command.arguments.push_back(std::filesystem::absolute(path).string());
  command.output = ChildStream::null();
  command.error = ChildStream::null();
  auto ended = start_and_wait(command);
  if (!ended) return std::unexpected(ended.error());
  if (!ended->succeeded())
    return std::unexpected(display_path(opener.program) + " found nothing to open " + display_path(path) + " with");
  return {};
}

}  // namespace kadrel
