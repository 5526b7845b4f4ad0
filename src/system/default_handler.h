#pragma once
// Opening a file or folder with whatever the user's desktop opens it with: the
// system's opener started through the door (child_door.h) like every other program.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace kadrel {

/// The system's opener and the arguments before the path: `gio open` on Linux
/// (GLib's launcher, which returns once the handler has been started), `open` on macOS.
struct DefaultOpener {
  std::filesystem::path program;
  std::vector<std::string> arguments;
};
DefaultOpener default_opener();

/// Runs the opener on `path` with its streams on /dev/null and waits for it.
/// Returns the system's error text when it cannot be started, STOPPING, or
/// "{opener} found nothing to open {path} with" when the opener failed.
std::expected<void, std::string> open_with_default_handler(const std::filesystem::path& path,
                                                           const DefaultOpener& opener = default_opener());

}  // namespace kadrel
