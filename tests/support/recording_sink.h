#pragma once
// A progress sink that keeps every message, for tests of what a run reports.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "main/run_types.h"

namespace kadrel::testing {

/// Keeps the reported messages in arrival order; callable from several threads.
class RecordingSink final : public ProgressSink {
 public:
  void report(std::string_view message) override {
    std::lock_guard guard(lock_);
    messages_.emplace_back(message);
  }
  std::vector<std::string> messages() {
    std::lock_guard guard(lock_);
    return messages_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> messages_;
};

}  // namespace kadrel::testing
