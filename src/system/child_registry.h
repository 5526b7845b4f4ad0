#pragma once
// The children this process has running, so that a stop request can end them
// all: every child the tool runner starts is recorded here from the moment it
// starts until it has been waited for. Scratch folders the children read are
// recorded too, for a stop (which leaves no owner to tidy up) to remove.
//
// A child may also belong to a group: the children of one piece of work (a
// draft run), which can be cut short on its own while the process goes on.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>

#include "system/child_process.h"

namespace kadrel {

inline constexpr const char* STOPPING = "Kadrel is stopping; no new tool is started";
inline constexpr const char* CANCELLED = "The run was cancelled; no new tool is started";

/// How long a child asked to end (SIGTERM) has before it is killed: FFmpeg
/// finishes the file it writes on SIGTERM, which takes well under this.
inline constexpr std::chrono::milliseconds END_GRACE{2000};

/// Whether a started child is recorded until it is waited for, or left to run on its own.
enum class ChildTracking { Owned, Detached };

class ChildGroup;

class ChildRegistry {
 public:
  /// Starts the program unless a stop has begun (then STOPPING) or its group has
  /// been cancelled (then CANCELLED). An owned child is recorded, in its group
  /// too, under the same lock as the start, so a stop or a cancel never misses
  /// one; the caller must then wait() for it. A detached one is never recorded
  /// or ended here, and belongs to no group.
  std::expected<pid_t, std::string> start(const std::filesystem::path& program,
                                          std::span<const std::string> arguments, StandardStreams streams,
                                          ChildTracking tracking, const std::shared_ptr<ChildGroup>& group = nullptr);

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
  friend class ChildGroup;

  mutable std::mutex lock_;
  std::condition_variable ended_;
  std::map<pid_t, std::shared_ptr<ChildGroup>> live_;  // the group is empty for a child of none
  std::set<std::filesystem::path> scratch_;
  bool stopping_ = false;
};

/// The registry of this process's children. A process has one set of children
/// and one stop request, so the registry is process-wide by nature. It is never
/// destroyed, so it serves every thread until the process has ended.
ChildRegistry& live_children();

/// The children of one piece of work, shared by the work (its tool runner puts
/// every child it starts here) and by whoever may cut the work short. A cancel
/// is final: it refuses the group's later starts and asks its live children to
/// end, as a stop signal does for the whole process. The work's last step is
/// finish(), after which a cancel comes too late; so a piece of work is either
/// cancelled or finished, never both.
class ChildGroup {
 public:
  explicit ChildGroup(ChildRegistry& registry = live_children()) : registry_(registry) {}
  ChildGroup(const ChildGroup&) = delete;
  ChildGroup& operator=(const ChildGroup&) = delete;

  /// Refuses the group's later starts and asks each live child to end
  /// (SIGTERM). False, changing nothing, once the work has finished.
  bool cancel();
  /// True once cancel has succeeded. Safe from any thread.
  bool cancelled() const { return cancelled_.load(); }
  /// Kills the group's children still running (SIGKILL): after a cancel, for
  /// those that have not ended within END_GRACE.
  void kill_remaining();
  /// The work is done: false when it was cancelled first, else later cancels fail.
  bool finish();
  /// How many of the group's children are running now.
  std::size_t live() const;

 private:
  void signal_members(int signal_number) const;  // with the registry's lock held

  ChildRegistry& registry_;
  std::atomic<bool> cancelled_{false};
  bool finished_ = false;  // under the registry's lock
};

}  // namespace kadrel
