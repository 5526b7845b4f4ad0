#include "common/product.h"

// Both come from the build (the project's version and KADREL_APPLICATION_ID in
// CMakeLists.txt), so the data files installed beside the program say the same.
namespace kadrel {

const char* product_version() { return KADREL_VERSION; }

const char* application_id() { return KADREL_APPLICATION_ID; }

}  // namespace kadrel
