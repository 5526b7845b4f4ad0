#pragma once
// A progress sink that keeps every message, for tests of what a run reports.
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "run/run_types.h"

namespace kadrel::testing {

/// Keeps the reported messages in arrival order, and every shot count as
/// "done of total"; callable from several threads.
class RecordingSink final : public ProgressSink {
 public:
  void report(std::string_view message) override {
    std::lock_guard guard(lock_);
    messages_.emplace_back(message);
    events_.emplace_back(message);
  }
  void report_shots(std::size_t done, std::size_t total) override {
    std::lock_guard guard(lock_);
    shots_.push_back(std::to_string(done) + " of " + std::to_string(total));
    events_.push_back("shots " + shots_.back());
  }
  std::vector<std::string> messages() {
    std::lock_guard guard(lock_);
    return messages_;
  }
  std::vector<std::string> shots() {
    std::lock_guard guard(lock_);
    return shots_;
  }
  /// Messages and shot counts together, in arrival order.
  std::vector<std::string> events() {
    std::lock_guard guard(lock_);
    return events_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> messages_, shots_, events_;
};

}  // namespace kadrel::testing
