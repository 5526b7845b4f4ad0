#pragma once
// The children this process has running, so that a stop request can end them
// all: every child the tool runner starts is recorded here from the moment it
// starts until it has been waited for. Scratch folders the children read are
// recorded too, for a stop (which leaves no owner to tidy up) to remove.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <expected>
#include <filesystem>
#include <mutex>
#include <set>
#include <span>
#include <string>

#include "system/child_process.h"

namespace kadrel {

inline constexpr const char* STOPPING = "Kadrel is stopping; no new tool is started";

/// Whether a started child is recorded until it is waited for, or left to run on its own.
enum class ChildTracking { Owned, Detached };

class ChildRegistry {
 public:
  /// Starts the program unless a stop has begun (then STOPPING). An owned child is
  /// recorded under the same lock as the start, so a stop never misses one; the
  /// caller must then wait() for it. A detached one is never recorded or ended here.
  std::expected<pid_t, std::string> start(const std::filesystem::path& program,
                                          std::span<const std::string> arguments, StandardStreams streams,
                                          ChildTracking tracking);

  /// Waits for an owned child to end and forgets it.
  std::expected<ProgramEnd, std::string> wait(pid_t child);

  /// True once stop_all has begun.
  bool stopping() const;

  /// Refuses every later start, asks each live child to end (SIGTERM), kills
  /// those still running after `grace` (SIGKILL), and returns when every one has
  /// been waited for by its owner, or after `patience` more at the latest.
  void stop_all(std::chrono::milliseconds grace, std::chrono::milliseconds patience);

  /// How many owned children are running now.
  std::size_t live() const;

  /// Records a scratch folder for remove_scratch; its owner forgets it on removing it.
  void keep_scratch(const std::filesystem::path& folder);
  void forget_scratch(const std::filesystem::path& folder);

  /// Once stop_all has returned: removes every recorded scratch folder with what it holds.
  void remove_scratch();

 private:
  mutable std::mutex lock_;
  std::condition_variable ended_;
  std::set<pid_t> live_;
  std::set<std::filesystem::path> scratch_;
  bool stopping_ = false;
};

/// The registry of this process's children. A process has one set of children
/// and one stop request, so the registry is process-wide by nature. It is never
/// destroyed, so it serves every thread until the process has ended.
ChildRegistry& live_children();

}  // namespace kadrel
