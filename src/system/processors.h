#pragma once
// How many processors this process may use, which bounds how much FFmpeg work
// a run starts at once.
#include <cstddef>

namespace kadrel {

/// The processors this process may run on (on Linux its affinity mask, so
/// `taskset` narrows it), at least 1.
std::size_t usable_processors();

}  // namespace kadrel
