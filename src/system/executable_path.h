#pragma once
// Where the running program's own file is, so that files installed beside it can be found.
#include <expected>
#include <filesystem>
#include <string>

namespace kadrel {

/// The canonical path of the running program's file, or the system's message.
std::expected<std::filesystem::path, std::string> executable_path();

}  // namespace kadrel
