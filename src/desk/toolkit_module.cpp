#include "desk/toolkit_module.h"

#include "system/executable_path.h"
#include "system/files.h"
#include "system/shared_module.h"

namespace kadrel::desk {

std::vector<std::filesystem::path> desktopModuleCandidates(const std::filesystem::path& program,
                                                           const std::filesystem::path& module_folder,
                                                           std::string_view file_name) {
  const std::filesystem::path folder = program.parent_path();
  return {(folder / module_folder / file_name).lexically_normal(), (folder / file_name).lexically_normal()};
}

std::expected<std::unique_ptr<Toolkit>, std::string> loadGtkToolkit() {
  auto program = executable_path();
  if (!program) return std::unexpected(program.error());
  const auto candidates = desktopModuleCandidates(*program, KADREL_DESKTOP_MODULE_FOLDER, KADREL_DESKTOP_MODULE);
  std::string looked_for;
  for (const std::filesystem::path& candidate : candidates) {
    // Only a missing file moves on: a module that is there but cannot load says why.
    if (!status_follow(candidate)) {
      looked_for += (looked_for.empty() ? "" : " and ") + display_path(candidate);
      continue;
    }
    auto entry = module_symbol(candidate, MAKE_TOOLKIT_ENTRY);
    if (!entry) return std::unexpected(entry.error());
    std::unique_ptr<Toolkit> toolkit;
    reinterpret_cast<MakeToolkitEntry*>(*entry)(&toolkit);
    return toolkit;
  }
  return std::unexpected(DESKTOP_MODULE_MISSING + looked_for);
}

}  // namespace kadrel::desk
