#include "parallel/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace kadrel {
namespace {

using namespace std::chrono_literals;

TEST(WorkerPool, ResultsComeBackInItemOrderWhateverFinishesFirst) {
  const std::vector<int> items{0, 1, 2, 3, 4};
  std::mutex seen_lock;
  std::set<std::thread::id> threads;
  auto results = run_pool(std::span<const int>(items), 2, [&](const int& item) -> std::expected<int, std::string> {
    {
      std::lock_guard guard(seen_lock);
      threads.insert(std::this_thread::get_id());
    }
    if (item == 0) std::this_thread::sleep_for(50ms);  // the second item finishes first
    return item * 10;
  });
  ASSERT_TRUE(results);
  EXPECT_EQ(*results, (std::vector<int>{0, 10, 20, 30, 40}));
  EXPECT_LE(threads.size(), 2u);
}

TEST(WorkerPool, WorkerCountIsBoundedByItemsAndLimit) {
  struct Row {
    size_t items, limit, most_at_once;
  };
  const Row rows[] = {{1, 3, 1}, {5, 0, 1}, {5, 2, 2}, {0, 3, 0}};
  for (size_t r = 0; r < std::size(rows); ++r) {
    std::vector<int> items(rows[r].items);
    std::atomic<int> running{0}, most{0};
    auto results = run_pool(std::span<const int>(items), rows[r].limit, [&](const int&) -> std::expected<int, std::string> {
      const int now = ++running;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(10ms);
      --running;
      return 1;
    });
    ASSERT_TRUE(results) << "row " << r;
    EXPECT_EQ(results->size(), rows[r].items) << "row " << r;
    EXPECT_LE(static_cast<size_t>(most.load()), rows[r].most_at_once) << "row " << r;
  }
}

TEST(WorkerPool, AnErrorStopsFurtherItemsButLetsRunningJobsFinish) {
  const std::vector<int> items{0, 1, 2, 3, 4, 5};
  std::atomic<bool> item1_started{false}, item0_failing{false}, item1_finished{false};
  std::atomic<int> started_from_2{0};
  auto wait_for = [](const std::atomic<bool>& flag) {
    while (!flag.load()) std::this_thread::yield();
  };
  auto results = run_pool(std::span<const int>(items), 2, [&](const int& item) -> std::expected<int, std::string> {
    if (item == 0) {
      wait_for(item1_started);  // item 1 is under way on the other worker
      item0_failing = true;
      return std::unexpected(std::string("item 0 failed"));
    }
    if (item == 1) {
      item1_started = true;
      wait_for(item0_failing);
      std::this_thread::sleep_for(50ms);  // outlast the failing worker's stop
      item1_finished = true;
      return 1;
    }
    ++started_from_2;
    return item;
  });
  ASSERT_FALSE(results);
  EXPECT_EQ(results.error(), "item 0 failed");
  EXPECT_TRUE(item1_finished.load());  // the pool returned only after item 1's worker ended
  EXPECT_EQ(started_from_2.load(), 0);
}

TEST(WorkerPool, AJobThatCrashesStopsTheWorker) {
  const std::vector<int> items{0, 1, 2};
  auto results = run_pool(std::span<const int>(items), 3, [&](const int& item) -> std::expected<int, std::string> {
    if (item == 1) throw std::runtime_error("boom");
    return item;
  });
  ASSERT_FALSE(results);
  EXPECT_EQ(results.error(), MEDIA_WORKER_STOPPED);
}

}  // namespace
}  // namespace kadrel
