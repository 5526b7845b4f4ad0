// The desktop module's entry (see toolkit_module.h); everything else in the
// module stays hidden inside it.
#include <type_traits>

#include "desk/toolkit_module.h"

extern "C" __attribute__((visibility("default"))) void kadrel_desktop_make_toolkit(
    std::unique_ptr<kadrel::desk::Toolkit>* toolkit) {
  *toolkit = kadrel::desk::makeGtkToolkit();
}

// The entry keeps the type the loader expects.
static_assert(std::is_same_v<decltype(kadrel_desktop_make_toolkit), kadrel::desk::MakeToolkitEntry>);
