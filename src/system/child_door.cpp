#include "system/child_door.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "system/child_registry.h"
#include "system/files.h"
#include "system/os_error.h"
#include "system/pipe.h"

namespace kadrel {
namespace {

// The descriptors a child gets, and the parent's ends of its captured pipes.
struct WiredStreams {
  StandardStreams streams;
  UniqueFd null_device;
  UniqueFd output_read, output_write;
  UniqueFd error_read, error_write;
};

// The descriptor the child gets as `number`; a pipe made for it is kept in the two
// ends, a /dev/null opened for it in `null_device`.
std::expected<int, std::string> wire(const ChildStream& stream, int number, UniqueFd& read_end, UniqueFd& write_end,
                                     UniqueFd& null_device) {
  switch (stream.mode) {
    case ChildStream::Mode::Captured: {
      if (number == STDIN_FILENO) return std::unexpected(INPUT_NOT_CAPTURED);
      auto pipe = make_pipe();
      if (!pipe) return std::unexpected(pipe.error());
      read_end = std::move(pipe->read);
      write_end = std::move(pipe->write);
      return write_end.get();
    }
    case ChildStream::Mode::Inherited:
      return number;
    case ChildStream::Mode::Null:
      if (!null_device.valid()) {
        null_device.reset(::open("/dev/null", O_RDWR | O_CLOEXEC));
        if (!null_device.valid()) return std::unexpected(last_os_error());
      }
      return null_device.get();
    case ChildStream::Mode::Descriptor:
      return stream.descriptor;
  }
  return std::unexpected(os_error_text(EINVAL));
}

std::expected<WiredStreams, std::string> wire_streams(const ToolCommand& command) {
  const ChildStream input = command.stdin_fd >= 0 ? ChildStream::given(command.stdin_fd) : command.input;
  const ChildStream output = command.stdout_fd >= 0 ? ChildStream::given(command.stdout_fd) : command.output;
  WiredStreams wired;
  UniqueFd unused_read, unused_write;
  auto in = wire(input, STDIN_FILENO, unused_read, unused_write, wired.null_device);
  if (!in) return std::unexpected(in.error());
  auto out = wire(output, STDOUT_FILENO, wired.output_read, wired.output_write, wired.null_device);
  if (!out) return std::unexpected(out.error());
  auto err = wire(command.error, STDERR_FILENO, wired.error_read, wired.error_write, wired.null_device);
  if (!err) return std::unexpected(err.error());
  wired.streams = {*in, *out, *err};
  return wired;
}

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

std::expected<ToolExit, std::string> start_and_wait(const ToolCommand& command) {
  auto wired = wire_streams(command);
  if (!wired) return std::unexpected(wired.error());
  auto child = live_children().start(command.program, command.arguments, wired->streams, ChildTracking::Owned,
                                     command.group);
  if (!child) return std::unexpected(child.error());

  // Only the child holds the write ends now, so each pipe ends when it does.
  wired->output_write.reset();
  wired->error_write.reset();
  wired->null_device.reset();

  ToolExit result;
  auto drained = drain(wired->output_read, result.standard_output, wired->error_read, result.standard_error);
  auto ended = live_children().wait(*child);
  if (!ended) return std::unexpected(ended.error());
  if (!drained) return std::unexpected(drained.error());
  result.exited_normally = ended->exited_normally;
  result.status = ended->status;
  return result;
}

std::expected<void, std::string> start_detached(const ToolCommand& command) {
  auto wired = wire_streams(command);
  if (!wired) return std::unexpected(wired.error());
  // Nobody would read a pipe once this call returns.
  if (wired->output_read.valid() || wired->error_read.valid()) return std::unexpected(DETACHED_NOT_CAPTURED);
  auto child = live_children().start(command.program, command.arguments, wired->streams, ChildTracking::Detached);
  if (!child) return std::unexpected(child.error());
  // Someone must reap it, or it would linger as a zombie until this process ends.
  try {
    std::thread([pid = *child] { (void)wait_program(pid); }).detach();
  } catch (const std::system_error&) {
    // The child runs all the same; unreaped, it lingers only until this process ends.
  }
  return {};
}

}  // namespace kadrel
