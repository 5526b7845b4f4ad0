#pragma once
// Code loaded at run time from a shared module file.
#include <expected>
#include <filesystem>
#include <string>

namespace kadrel {

/// Loads the module (once; it then stays loaded for the rest of the process, as
/// toolkits that register types with their runtime cannot be unloaded) and returns
/// the address of its C symbol. Returns the loader's message on failure.
std::expected<void*, std::string> module_symbol(const std::filesystem::path& module, const char* symbol);

}  // namespace kadrel
