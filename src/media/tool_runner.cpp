#include "media/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/files.h"
#include "common/os_error.h"
#include "common/utf8.h"

extern char** environ;

namespace kadrel {
namespace {

// How much of a failed tool's standard error its message quotes, in characters.
constexpr std::size_t ERROR_TAIL = 650;

const char* const COMMON_ARGUMENTS[] = {"-v", "error", "-protocol_whitelist", "file"};

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

// Reads both pipes until each reaches end of file, whichever has data first,
// so a child writing megabytes to one of them never stalls on the other.
std::expected<void, std::string> drain(UniqueFd& out, std::string& out_bytes, UniqueFd& err, std::string& err_bytes) {
  char buffer[65536];
  while (out.valid() || err.valid()) {
    pollfd fds[2];
    nfds_t count = 0;
    UniqueFd* owners[2];
    std::string* sinks[2];
    if (out.valid()) {
      fds[count] = {out.get(), POLLIN, 0};
      owners[count] = &out;
      sinks[count++] = &out_bytes;
    }
    if (err.valid()) {
      fds[count] = {err.get(), POLLIN, 0};
      owners[count] = &err;
      sinks[count++] = &err_bytes;
    }
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return std::unexpected(last_os_error());
      }
      if (got == 0) {
        owners[i]->reset();
      } else {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  return {};
}

}  // namespace

std::vector<std::filesystem::path> default_tool_folders() {
  // Debian installs FFmpeg in /usr/bin; the two Homebrew places come first.
  return {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"};
}

std::expected<ToolCommand, std::string> ToolRunner::tool_command(std::string_view name) const {
  for (const auto& folder : folders_) {
    const std::filesystem::path candidate = folder / name;
    auto status = status_follow(candidate);
    if (status && status->is_regular()) {
      ToolCommand command;
      command.program = candidate;
      command.arguments.assign(std::begin(COMMON_ARGUMENTS), std::end(COMMON_ARGUMENTS));
      return command;
    }
  }
  return std::unexpected(FFMPEG_MISSING);
}

std::expected<ToolCommand, std::string> ToolRunner::ffmpeg_command() const {
  auto command = tool_command("ffmpeg");
  if (command) {
    command->arguments.push_back("-nostdin");
    command->arguments.push_back("-n");
  }
  return command;
}

std::expected<ToolExit, std::string> start_and_wait(const ToolCommand& command) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (command.stdout_fd < 0 && ::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(last_os_error());
  UniqueFd out_read(out_pipe[0]), out_write(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return std::unexpected(last_os_error());
  UniqueFd err_read(err_pipe[0]), err_write(err_pipe[1]);

  UniqueFd null_input;
  int input = command.stdin_fd;
  if (input < 0) {
    null_input.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!null_input.valid()) return std::unexpected(last_os_error());
    input = null_input.get();
  }

  // Every descriptor this program opens is close-on-exec; dup2 in the child
  // gives it exactly these three and nothing another thread has open.
  SpawnActions spawn;
  posix_spawn_file_actions_adddup2(&spawn.actions, input, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, command.stdout_fd >= 0 ? command.stdout_fd : out_write.get(), 1);
  posix_spawn_file_actions_adddup2(&spawn.actions, err_write.get(), 2);
  // Descriptors this process inherited without close-on-exec stay out of the child too.
  posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3);

  std::vector<std::string> argv_text;
  argv_text.reserve(command.arguments.size() + 1);
  argv_text.push_back(command.program.native());
  argv_text.insert(argv_text.end(), command.arguments.begin(), command.arguments.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, command.program.c_str(), &spawn.actions, nullptr, argv.data(), environ);
  if (spawned != 0) return std::unexpected(os_error_text(spawned));

  out_write.reset();
  err_write.reset();
  null_input.reset();

  ToolExit result;
  auto drained = drain(out_read, result.standard_output, err_read, result.standard_error);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(last_os_error());
  }
  if (!drained) return std::unexpected(drained.error());
  result.exited_normally = WIFEXITED(status);
  result.status = result.exited_normally ? WEXITSTATUS(status) : WTERMSIG(status);
  return result;
}

std::expected<std::string, std::string> run_tool(const ToolCommand& command) {
  auto ended = start_and_wait(command);
  if (!ended) return std::unexpected(ended.error());
  if (!ended->succeeded()) {
    const std::string error_text = decode_lossy(ended->standard_error);
    return std::unexpected(display_path(command.program) + " failed: " +
                           std::string(last_scalars(error_text, ERROR_TAIL)));
  }
  return std::move(ended->standard_output);
}

}  // namespace kadrel
