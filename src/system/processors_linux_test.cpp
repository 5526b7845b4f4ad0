#include "system/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace kadrel {
namespace {

TEST(UsableProcessors, FollowsTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usable_processors(), static_cast<std::size_t>(CPU_COUNT(&all)));
  EXPECT_LE(usable_processors(), std::thread::hardware_concurrency());

  // Pinned to one processor, as `taskset -c N` would start it, the count is 1.
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  std::size_t pinned = 0;
  std::thread([&] {
    if (::sched_setaffinity(0, sizeof one, &one) == 0) pinned = usable_processors();
  }).join();
  EXPECT_EQ(pinned, 1u);
}

}  // namespace
}  // namespace kadrel
