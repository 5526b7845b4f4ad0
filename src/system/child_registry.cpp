#include "system/child_registry.h"

#include <signal.h>

#include <new>

namespace kadrel {

std::expected<pid_t, std::string> ChildRegistry::start(const std::filesystem::path& program,
                                                       std::span<const std::string> arguments,
                                                       StandardStreams streams, ChildTracking tracking,
                                                       const std::shared_ptr<ChildGroup>& group) {
  // Held across the start: a stop or a cancel that begins now sees this child, or refuses it.
  std::lock_guard guard(lock_);
  if (stopping_) return std::unexpected(STOPPING);
  if (group && group->cancelled()) return std::unexpected(CANCELLED);
  // A detached child belongs to the system: it leads a session of its own, so a
  // Ctrl-C or hang-up meant for us does not reach it.
  auto child = spawn_program(program, arguments, streams, tracking == ChildTracking::Detached);
  if (child && tracking == ChildTracking::Owned) live_.emplace(*child, group);
  return child;
}

std::expected<ProgramEnd, std::string> ChildRegistry::wait(pid_t child) {
  // The child is reaped under the lock: until then its number cannot be reused,
  // so stop_all and a cancel never signal a stranger that happens to get it.
  const auto over = await_end(child);
  std::expected<ProgramEnd, std::string> ended;
  {
    std::lock_guard guard(lock_);
    if (over)
      ended = wait_program(child);
    else
      ended = std::unexpected(over.error());
    live_.erase(child);
  }
  ended_.notify_all();
  return ended;
}

bool ChildRegistry::stopping() const {
  std::lock_guard guard(lock_);
  return stopping_;
}

std::size_t ChildRegistry::live() const {
  std::lock_guard guard(lock_);
  return live_.size();
}

void ChildRegistry::stop_all(std::chrono::milliseconds grace, std::chrono::milliseconds patience) {
  std::unique_lock guard(lock_);
  stopping_ = true;
  // Signalled under the lock, which every reaping holds: each number is still its child's.
  for (const auto& [child, group] : live_) signal_program(child, SIGTERM);
  if (ended_.wait_for(guard, grace, [&] { return live_.empty(); })) return;
  for (const auto& [child, group] : live_) signal_program(child, SIGKILL);
  ended_.wait_for(guard, patience, [&] { return live_.empty(); });
}

void ChildRegistry::keep_scratch(const std::filesystem::path& folder) {
  const std::lock_guard guard(lock_);
  scratch_.insert(folder);
}

void ChildRegistry::forget_scratch(const std::filesystem::path& folder) {
  const std::lock_guard guard(lock_);
  scratch_.erase(folder);
}

void ChildRegistry::remove_scratch() {
  const std::lock_guard guard(lock_);
  for (const std::filesystem::path& folder : scratch_) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  scratch_.clear();
}

ChildRegistry& live_children() {
  // Built in static storage on first use and never destroyed: the stop watcher is
  // a detached thread that may still call stop_all while the process exits and
  // destroys its statics, so the registry must outlive every thread.
  alignas(ChildRegistry) static unsigned char storage[sizeof(ChildRegistry)];
  static ChildRegistry* const registry = ::new (static_cast<void*>(storage)) ChildRegistry();
  return *registry;
}

bool ChildGroup::cancel() {
  std::lock_guard guard(registry_.lock_);
  if (finished_) return false;
  // Set under the lock that every start of the group holds: no child starts after it.
  cancelled_ = true;
  signal_members(SIGTERM);
  return true;
}

void ChildGroup::kill_remaining() {
  std::lock_guard guard(registry_.lock_);
  signal_members(SIGKILL);
}

bool ChildGroup::finish() {
  std::lock_guard guard(registry_.lock_);
  if (cancelled_) return false;
  finished_ = true;
  return true;
}

std::size_t ChildGroup::live() const {
  std::lock_guard guard(registry_.lock_);
  std::size_t count = 0;
  for (const auto& [child, group] : registry_.live_) count += group.get() == this;
  return count;
}

void ChildGroup::signal_members(int signal_number) const {
  // Under the registry's lock, which every reaping holds: each number is still its child's.
  for (const auto& [child, group] : registry_.live_)
    if (group.get() == this) signal_program(child, signal_number);
}

}  // namespace kadrel
