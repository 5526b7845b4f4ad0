// Shared modules through the POSIX dynamic loader.
#include "system/shared_module.h"

#include <dlfcn.h>

namespace kadrel {
namespace {

std::string loader_message() {
  const char* message = ::dlerror();
  return message != nullptr ? message : "unknown dynamic loader error";
}

}  // namespace

std::expected<void*, std::string> module_symbol(const std::filesystem::path& module, const char* symbol) {
  // Never closed: see the header. RTLD_LOCAL keeps the module's names to itself.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::unexpected(loader_message());
  ::dlerror();
  void* address = ::dlsym(handle, symbol);
  if (address == nullptr) return std::unexpected(loader_message());
  return address;
}

}  // namespace kadrel
