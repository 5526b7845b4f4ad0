#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "system/os_error.h"
#include "system/stop_signals.h"
#include "system/child_registry.h"
#include "system/pipe.h"

namespace kadrel {
namespace {

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// How long the watcher waits for the children's owners to reap them after SIGKILL.
constexpr std::chrono::milliseconds PATIENCE{5000};

// The write end of the stop pipe. Set once before any handler is installed and
// never changed: a signal handler may only do async-signal-safe things, so it
// writes the signal's number here and the watcher thread does the rest.
int stop_pipe_write = -1;

// Set by the handler itself, so that a thread whose child the same signal ended
// (one sent to every process of the session, say) already sees the stop when the
// child's end reaches it, before the watcher has woken. Lock-free, hence safe in a handler.
std::atomic<int> arrived_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void on_stop_signal(int signal_number) {
  const int saved = errno;
  int none = 0;
  arrived_signal.compare_exchange_strong(none, signal_number);
  const auto number = static_cast<unsigned char>(signal_number);
  // Non-blocking: if the pipe were ever full, a stop is already on its way.
  [[maybe_unused]] const ssize_t written = ::write(stop_pipe_write, &number, 1);
  errno = saved;
}

void watch(int read_end) {
  unsigned char number = 0;
  for (;;) {
    const ssize_t got = ::read(read_end, &number, 1);
    if (got == 1) break;
    if (got < 0 && errno == EINTR) continue;
    return;  // not while the write end stays open, which it does for good
  }
  int none = 0;
  arrived_signal.compare_exchange_strong(none, number);
  live_children().stop_all(END_GRACE, PATIENCE);
  live_children().remove_scratch();
  ::_exit(128 + number);
}

}  // namespace

std::expected<void, std::string> watch_stop_signals() {
  auto pipe = make_pipe();
  if (!pipe) return std::unexpected(pipe.error());
  const int flags = ::fcntl(pipe->write.get(), F_GETFL);
  if (flags < 0 || ::fcntl(pipe->write.get(), F_SETFL, flags | O_NONBLOCK) != 0)
    return std::unexpected(last_os_error());
  try {
    std::thread(watch, pipe->read.get()).detach();
  } catch (const std::system_error& failed) {
    return std::unexpected(os_error_text(failed.code().value()));
  }
  // Both ends live as long as the process.
  (void)pipe->read.release();
  stop_pipe_write = pipe->write.release();

  for (int signal_number : STOP_SIGNALS) {
    struct sigaction previous {};
    if (::sigaction(signal_number, nullptr, &previous) != 0) return std::unexpected(last_os_error());
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    if (::sigaction(signal_number, &action, nullptr) != 0) return std::unexpected(last_os_error());
  }
  return {};
}

bool stop_requested() { return arrived_signal.load() != 0; }

void await_stop() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace kadrel
