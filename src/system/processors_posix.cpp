#include "system/processors.h"

#include <thread>

namespace kadrel {

std::size_t usable_processors() {
  const unsigned online = std::thread::hardware_concurrency();
  return online > 0 ? online : 1;
}

}  // namespace kadrel
