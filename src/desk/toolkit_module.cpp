#include "desk/toolkit_module.h"

#include "system/executable_path.h"
#include "system/shared_module.h"

namespace kadrel::desk {

std::expected<std::unique_ptr<Toolkit>, std::string> loadGtkToolkit() {
  auto program = executable_path();
  if (!program) return std::unexpected(program.error());
  auto entry = module_symbol(program->parent_path() / KADREL_DESKTOP_MODULE, MAKE_TOOLKIT_ENTRY);
  if (!entry) return std::unexpected(entry.error());
  std::unique_ptr<Toolkit> toolkit;
  reinterpret_cast<MakeToolkitEntry*>(*entry)(&toolkit);
  return toolkit;
}

}  // namespace kadrel::desk
