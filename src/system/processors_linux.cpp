#include "system/processors.h"

#include <sched.h>

#include <thread>

namespace kadrel {

std::size_t usable_processors() {
  // The affinity mask, not the processors online: a process pinned to two cores
  // gains nothing from work sized for fifteen.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  const unsigned online = std::thread::hardware_concurrency();
  return online > 0 ? online : 1;
}

}  // namespace kadrel
