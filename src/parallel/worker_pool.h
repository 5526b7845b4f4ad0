#pragma once
// A blocking parallel map over a list: a few threads take items one at a time
// from one atomic counter and the results come back in item order.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <system_error>
#include <expected>
#include <span>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace kadrel {

/// The pool's message for a job that ended abnormally instead of returning.
inline constexpr const char* MEDIA_WORKER_STOPPED = "Media worker stopped";
/// The message when the system starts no more threads.
inline constexpr const char* THREAD_FAILED = "failed to spawn thread";

/// Runs `job` (callable from several threads at once) on every item with at most
/// `worker_limit` threads (0 counts as 1) and returns the results in item order,
/// or the error of the earliest-started worker that failed. Every thread has
/// ended when it returns.
template <class Item, class Job>
auto run_pool(std::span<const Item> items, std::size_t worker_limit, const Job& job)
    -> std::expected<std::vector<typename std::invoke_result_t<const Job&, const Item&>::value_type>, std::string> {
  using Result = typename std::invoke_result_t<const Job&, const Item&>::value_type;
  using Pairs = std::vector<std::pair<std::size_t, Result>>;

  const std::size_t count = items.size();
  const std::size_t workers = std::min(count, std::max<std::size_t>(worker_limit, 1));
  std::atomic<std::size_t> next{0};

  // Each worker owns one slot, written only by that worker and read by the
  // caller after joining it: the counter is the only state the workers share.
  struct Slot {
    std::expected<Pairs, std::string> outcome;
    bool crashed = false;
  };
  std::vector<Slot> slots(workers);

  auto work = [&](Slot& slot) {
    try {
      Pairs done;
      for (;;) {
        const std::size_t index = next.fetch_add(1);
        if (index >= count) break;
        auto result = job(items[index]);
        if (!result) {
          next.store(count);
          slot.outcome = std::unexpected(std::move(result.error()));
          return;
        }
        done.emplace_back(index, std::move(*result));
      }
      slot.outcome = std::move(done);
    } catch (...) {
      // A job that throws has ended abnormally, like a crashed worker.
      slot.crashed = true;
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(workers);
  std::string error;
  bool failed = false;
  try {
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work, std::ref(slots[i]));
  } catch (const std::system_error&) {
    // No more threads: stop handing out items and report after the others end.
    next.store(count);
    failed = true;
    error = THREAD_FAILED;
  }

  Pairs combined;
  combined.reserve(count);
  for (std::size_t i = 0; i < threads.size(); ++i) {
    threads[i].join();
    if (failed) continue;
    if (slots[i].crashed) {
      failed = true;
      error = MEDIA_WORKER_STOPPED;
    } else if (!slots[i].outcome) {
      failed = true;
      error = std::move(slots[i].outcome.error());
    } else {
      for (auto& pair : *slots[i].outcome) combined.push_back(std::move(pair));
    }
  }
  if (failed) return std::unexpected(std::move(error));

  std::sort(combined.begin(), combined.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Result> results;
  results.reserve(count);
  for (auto& pair : combined) results.push_back(std::move(pair.second));
  return results;
}

}  // namespace kadrel
