#pragma once
// A blocking scheduler for work that comes in groups (a draft run's platforms):
// each group is laid out by one call, its steps (the platform's shot encodes)
// share one bounded set of workers with the steps of every other group, and the
// group is finished (joined) on a thread of its own as soon as its last step is done.
#include <algorithm>
#include <compare>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "parallel/worker_pool.h"

namespace kadrel {

namespace detail {

// The three kinds of task of a group, in the order they run.
enum class GroupPhase { Prepare, Step, Finish };

// Where a task stands in plan order: a group's preparation, its steps in order,
// its finish, then the next group.
struct PlanPosition {
  std::size_t group = 0;
  GroupPhase phase = GroupPhase::Prepare;
  std::size_t step = 0;
  auto operator<=>(const PlanPosition&) const = default;
};

// Calls the task; one that throws has ended abnormally, like a crashed worker.
template <class Task, class... Args>
auto call_guarded(const Task& task, Args... args) -> std::invoke_result_t<const Task&, Args...> {
  try {
    return task(args...);
  } catch (...) {
    return std::unexpected(std::string(MEDIA_WORKER_STOPPED));
  }
}

}  // namespace detail

/// Runs `groups` groups of work with at most `worker_limit` (0 counts as 1)
/// preparations and steps at once:
/// - `prepare(g)` returns group g's step count or an error. Groups are prepared in
///   order, one at a time, each once every step of the group before it has been
///   handed out.
/// - `step(g, s)` runs step s of group g, returning nothing or an error; steps are
///   handed out in plan order to whichever worker is free.
/// - `finish(g)` returns group g's result or an error. It starts on a thread of its
///   own, outside the limit, as soon as the group's last step has succeeded (right
///   after its preparation when it has none).
/// After the first failure nothing more is started and the running tasks end; the
/// error returned is that of the failed task earliest in plan order, whichever
/// failed first. A task that throws fails with MEDIA_WORKER_STOPPED. Returns the finish
/// results in group order; every thread has ended when it returns. All three
/// callables must be callable from several threads at once.
template <class Prepare, class Step, class Finish>
auto run_group_pool(std::size_t groups, std::size_t worker_limit, const Prepare& prepare, const Step& step,
                    const Finish& finish)
    -> std::expected<std::vector<typename std::invoke_result_t<const Finish&, std::size_t>::value_type>,
                     std::string> {
  using Result = typename std::invoke_result_t<const Finish&, std::size_t>::value_type;
  using detail::call_guarded;
  using detail::GroupPhase;
  using detail::PlanPosition;
  if (groups == 0) return std::vector<Result>{};

  // One lock guards the hand-out state below; no task ever runs while it is held.
  std::mutex lock;
  std::condition_variable changed;
  std::size_t group = 0;  // the group whose steps are being handed out
  bool prepared = false;  // its preparation has returned
  bool preparing = false;
  std::size_t step_count = 0, next_step = 0;
  std::vector<std::size_t> steps_left(groups, 0);
  std::vector<char> ready(groups, 0);
  bool stopped = false;
  std::optional<std::pair<PlanPosition, std::string>> failure;
  // Each group's slot is written only by its finisher and read after it has ended.
  std::vector<std::optional<Result>> results(groups);

  auto fail = [&](PlanPosition at, std::string message) {  // with `lock` held
    if (!failure || at < failure->first) failure.emplace(at, std::move(message));
    stopped = true;
    changed.notify_all();
  };
  auto next_group = [&] {  // with `lock` held
    ++group;
    prepared = false;
    changed.notify_all();
  };

  auto work = [&] {
    std::unique_lock guard(lock);
    for (;;) {
      if (stopped || group >= groups) return;
      if (!prepared) {
        if (preparing) {
          changed.wait(guard);
          continue;
        }
        preparing = true;
        const std::size_t g = group;
        guard.unlock();
        auto count = call_guarded(prepare, g);
        guard.lock();
        preparing = false;
        if (!count) return fail({g, GroupPhase::Prepare, 0}, std::move(count.error()));
        prepared = true;
        step_count = *count;
        next_step = 0;
        steps_left[g] = *count;
        if (*count == 0) {
          ready[g] = 1;
          next_group();
        }
        changed.notify_all();
        continue;
      }
      const std::size_t g = group;
      const std::size_t s = next_step++;
      // The next group can be prepared while this one's last steps still run.
      if (next_step == step_count) next_group();
      guard.unlock();
      auto done = call_guarded(step, g, s);
      guard.lock();
      if (!done) return fail({g, GroupPhase::Step, s}, std::move(done.error()));
      if (--steps_left[g] == 0) {
        ready[g] = 1;
        changed.notify_all();
      }
    }
  };

  // A finisher per group, waiting from the start, so that a group's finish never
  // waits for a free worker nor holds one up.
  auto finisher = [&](std::size_t g) {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return stopped || ready[g]; });
    if (stopped) return;
    guard.unlock();
    auto result = call_guarded(finish, g);
    if (result) {
      results[g] = std::move(*result);
      return;
    }
    guard.lock();
    fail({g, GroupPhase::Finish, 0}, std::move(result.error()));
  };

  std::vector<std::thread> threads;
  const std::size_t workers = std::max<std::size_t>(worker_limit, 1);
  threads.reserve(workers + groups);
  try {
    for (std::size_t g = 0; g < groups; ++g) threads.emplace_back(finisher, g);
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads: stop handing out work and report once the others end.
    std::lock_guard guard(lock);
    fail({}, THREAD_FAILED);
  }
  for (std::thread& thread : threads) thread.join();

  if (failure) return std::unexpected(std::move(failure->second));
  std::vector<Result> finished;
  finished.reserve(groups);
  for (auto& result : results) {
    if (!result) return std::unexpected(std::string(MEDIA_WORKER_STOPPED));
    finished.push_back(std::move(*result));
  }
  return finished;
}

}  // namespace kadrel
