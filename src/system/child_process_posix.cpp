#include "system/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "system/files.h"
#include "system/os_error.h"
#include "system/spawn_streams.h"

extern char** environ;

namespace kadrel {
namespace {

// This process ignores SIGPIPE for itself; a child gets the default action back.
// Caught signals are reset by exec anyway, and one ignored since our own start
// (SIGHUP under nohup) stays ignored in the child as its starter meant.
constexpr int RESET_SIGNALS[] = {SIGPIPE};

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  int made = -1;
  SpawnActions() : made(::posix_spawn_file_actions_init(&actions)) {}
  ~SpawnActions() {
    if (made == 0) ::posix_spawn_file_actions_destroy(&actions);
  }
};

struct SpawnAttributes {
  posix_spawnattr_t attributes;
  int made = -1;
  SpawnAttributes() : made(::posix_spawnattr_init(&attributes)) {}
  ~SpawnAttributes() {
    if (made == 0) ::posix_spawnattr_destroy(&attributes);
  }
};

// No signal blocked, and the default action for the signals above; 0 or an error number.
int reset_signals(posix_spawnattr_t& attributes, short& flags) {
  sigset_t none, defaults;
  if (::sigemptyset(&none) != 0 || ::sigemptyset(&defaults) != 0) return errno;
  for (int signal_number : RESET_SIGNALS)
    if (::sigaddset(&defaults, signal_number) != 0) return errno;
  if (const int failed = ::posix_spawnattr_setsigmask(&attributes, &none); failed != 0) return failed;
  if (const int failed = ::posix_spawnattr_setsigdefault(&attributes, &defaults); failed != 0) return failed;
  flags |= POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  return 0;
}

}  // namespace

std::expected<pid_t, std::string> spawn_program(const std::filesystem::path& program,
                                                std::span<const std::string> arguments, StandardStreams streams,
                                                bool own_session) {
  // A source among 0–2 that is not its own number would be overwritten by an
  // earlier dup2 in the child; a copy above 2 keeps the three moves independent.
  int sources[3] = {streams.input, streams.output, streams.error};
  UniqueFd copies[3];
  for (int target = 0; target < 3; ++target) {
    if (sources[target] >= 0 && sources[target] < 3 && sources[target] != target) {
      copies[target].reset(::fcntl(sources[target], F_DUPFD_CLOEXEC, 3));
      if (!copies[target].valid()) return std::unexpected(last_os_error());
      sources[target] = copies[target].get();
    }
  }

  SpawnActions actions;
  if (actions.made != 0) return std::unexpected(os_error_text(actions.made));
  SpawnAttributes attributes;
  if (attributes.made != 0) return std::unexpected(os_error_text(attributes.made));
  short flags = 0;
  if (const int failed = limit_to_standard_streams(actions.actions, flags, sources); failed != 0)
    return std::unexpected(os_error_text(failed));
  if (const int failed = reset_signals(attributes.attributes, flags); failed != 0)
    return std::unexpected(os_error_text(failed));
  // Either way the child is out of our process group: a Ctrl-C or a script's kill
  // meant for the group reaches only us, and our own stop ends the child (as ninja
  // starts its commands, so that a child's own handler never decides for the run).
  if (own_session) {
    flags |= POSIX_SPAWN_SETSID;
  } else {
    if (const int failed = ::posix_spawnattr_setpgroup(&attributes.attributes, 0); failed != 0)
      return std::unexpected(os_error_text(failed));
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  if (const int failed = ::posix_spawnattr_setflags(&attributes.attributes, flags); failed != 0)
    return std::unexpected(os_error_text(failed));

  std::vector<std::string> argv_text;
  argv_text.reserve(arguments.size() + 1);
  argv_text.push_back(program.native());
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (auto& argument : argv_text) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  const int spawned =
      ::posix_spawn(&child, program.c_str(), &actions.actions, &attributes.attributes, argv.data(), environ);
  if (spawned != 0) return std::unexpected(os_error_text(spawned));
  return child;
}

std::expected<void, std::string> await_end(pid_t child) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return std::unexpected(last_os_error());
  }
  return {};
}

std::expected<ProgramEnd, std::string> wait_program(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(last_os_error());
  }
  if (WIFEXITED(status)) return ProgramEnd{true, WEXITSTATUS(status)};
  return ProgramEnd{false, WTERMSIG(status)};
}

void signal_program(pid_t child, int signal_number) { (void)::kill(child, signal_number); }

}  // namespace kadrel
