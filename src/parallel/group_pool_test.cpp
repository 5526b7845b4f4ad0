#include "parallel/group_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kadrel {
namespace {

using namespace std::chrono_literals;
using Outcome = std::expected<void, std::string>;

// Waits for a flag another task sets; false after ten seconds, so a scheduling
// fault fails the test instead of hanging it.
bool wait_for(const std::atomic<bool>& flag) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Counts tasks running at once and remembers the most.
struct Occupancy {
  std::atomic<int> running{0}, most{0};
  void enter() {
    const int now = ++running;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  }
  void leave() { --running; }
};

TEST(GroupPool, GroupsAreFinishedAsSoonAsTheirStepsAreDoneWhileLaterStepsRun) {
  const std::vector<std::size_t> steps{3, 2, 2};
  std::mutex order_lock;
  std::vector<std::string> order;
  auto note = [&](std::string what) {
    std::lock_guard guard(order_lock);
    order.push_back(std::move(what));
  };
  std::atomic<bool> group1_prepared{false}, group0_finishing{false};
  std::atomic<bool> waited_for_prepare{true}, waited_for_finish{true};
  Occupancy workers;

  auto results = run_group_pool(
      steps.size(), 2,
      [&](std::size_t g) -> std::expected<std::size_t, std::string> {
        workers.enter();
        note("prepare " + std::to_string(g));
        if (g == 1) group1_prepared = true;
        workers.leave();
        return steps[g];
      },
      [&](std::size_t g, std::size_t s) -> Outcome {
        workers.enter();
        // Group 1 is laid out while group 0's last step still runs...
        if (g == 0 && s == 2) waited_for_prepare = wait_for(group1_prepared);
        // ...and group 0 is finished while group 2's steps still run.
        if (g == 2 && s == 1) waited_for_finish = wait_for(group0_finishing);
        workers.leave();
        return {};
      },
      [&](std::size_t g) -> std::expected<std::string, std::string> {
        if (g == 0) group0_finishing = true;
        return "group " + std::to_string(g);
      });
  ASSERT_TRUE(results) << results.error();
  EXPECT_EQ(*results, (std::vector<std::string>{"group 0", "group 1", "group 2"}));
  EXPECT_TRUE(waited_for_prepare.load());
  EXPECT_TRUE(waited_for_finish.load());
  EXPECT_LE(workers.most.load(), 2);
  EXPECT_EQ(order, (std::vector<std::string>{"prepare 0", "prepare 1", "prepare 2"}));
}

TEST(GroupPool, EmptyGroupsAndLimits) {
  struct Row {
    const char* name;
    std::vector<std::size_t> steps;
    std::size_t limit;
    int most_at_once;
  };
  const Row rows[] = {
      {"no groups", {}, 3, 0},
      {"a group without steps is still finished", {0, 2, 0}, 3, 2},
      {"a limit of 0 counts as 1", {3, 3}, 0, 1},
      {"more workers than steps", {1}, 8, 1},
  };
  for (const Row& row : rows) {
    Occupancy workers;
    std::atomic<int> steps_run{0};
    auto results = run_group_pool(
        row.steps.size(), row.limit,
        [&](std::size_t g) -> std::expected<std::size_t, std::string> { return row.steps[g]; },
        [&](std::size_t, std::size_t) -> Outcome {
          workers.enter();
          std::this_thread::sleep_for(5ms);
          ++steps_run;
          workers.leave();
          return {};
        },
        [&](std::size_t g) -> std::expected<std::size_t, std::string> { return g * 10; });
    ASSERT_TRUE(results) << row.name << ": " << results.error();
    std::vector<std::size_t> expected;
    int total = 0;
    for (std::size_t g = 0; g < row.steps.size(); ++g) {
      expected.push_back(g * 10);
      total += static_cast<int>(row.steps[g]);
    }
    EXPECT_EQ(*results, expected) << row.name;
    EXPECT_EQ(steps_run.load(), total) << row.name;
    EXPECT_LE(workers.most.load(), row.most_at_once) << row.name;
  }
}

TEST(GroupPool, TheFailureEarliestInPlanOrderWinsAndNothingMoreStarts) {
  // Two groups of four steps on three workers: steps (0,0) (0,1) (0,2) start
  // first. (0,2) fails only after (1,0), later in plan order, has failed.
  std::atomic<bool> later_failed{false}, earlier_waited{true};
  std::atomic<int> started{0}, ended{0}, finishes{0};
  auto results = run_group_pool(
      2, 3, [](std::size_t) -> std::expected<std::size_t, std::string> { return 4; },
      [&](std::size_t g, std::size_t s) -> Outcome {
        ++started;
        Outcome outcome;
        if (g == 0 && s == 2) {
          earlier_waited = wait_for(later_failed);
          outcome = std::unexpected(std::string("step 0.2 failed"));
        } else if (g == 1 && s == 0) {
          later_failed = true;
          outcome = std::unexpected(std::string("step 1.0 failed"));
        } else if (g == 0) {
          std::this_thread::sleep_for(20ms);
        }
        ++ended;
        return outcome;
      },
      [&](std::size_t g) -> std::expected<std::size_t, std::string> {
        ++finishes;
        return g;
      });
  ASSERT_FALSE(results);
  EXPECT_EQ(results.error(), "step 0.2 failed");
  EXPECT_TRUE(earlier_waited.load());
  EXPECT_EQ(started.load(), ended.load());  // every running step ended before the pool returned
  EXPECT_LT(started.load(), 8);             // steps after the failures were never started
  EXPECT_EQ(finishes.load(), 0);            // group 0 never had all its steps done
}

TEST(GroupPool, FailuresOfEachKindEndThePool) {
  struct Row {
    const char* name;
    int fail_prepare = -1, fail_step = -1, fail_finish = -1;  // group index, -1 for none
    bool throws = false;
    std::string error;
  };
  const Row rows[] = {
      {"a preparation", 1, -1, -1, false, "prepare 1 failed"},
      {"a step", -1, 0, -1, false, "step 0 failed"},
      {"a finish", -1, -1, 1, false, "finish 1 failed"},
      {"a step that throws", -1, 1, -1, true, MEDIA_WORKER_STOPPED},
      {"a finish that throws", -1, -1, 0, true, MEDIA_WORKER_STOPPED},
  };
  for (const Row& row : rows) {
    std::atomic<int> prepares_after{0};
    auto results = run_group_pool(
        3, 2,
        [&](std::size_t g) -> std::expected<std::size_t, std::string> {
          if (row.fail_prepare >= 0 && g > static_cast<std::size_t>(row.fail_prepare)) ++prepares_after;
          if (static_cast<int>(g) == row.fail_prepare) return std::unexpected("prepare " + std::to_string(g) + " failed");
          return 2;
        },
        [&](std::size_t g, std::size_t s) -> Outcome {
          if (static_cast<int>(g) == row.fail_step && s == 1) {
            if (row.throws) throw std::runtime_error("boom");
            return std::unexpected("step " + std::to_string(g) + " failed");
          }
          return {};
        },
        [&](std::size_t g) -> std::expected<std::size_t, std::string> {
          if (static_cast<int>(g) == row.fail_finish) {
            if (row.throws) throw std::runtime_error("boom");
            return std::unexpected("finish " + std::to_string(g) + " failed");
          }
          return g;
        });
    ASSERT_FALSE(results) << row.name;
    EXPECT_EQ(results.error(), row.error) << row.name;
    EXPECT_EQ(prepares_after.load(), 0) << row.name;
  }
}

}  // namespace
}  // namespace kadrel
