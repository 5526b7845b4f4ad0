#pragma once
// One child program at the level of the system: started with exactly three
// descriptors, default signal handling and a process group of its own, waited
// for, or signalled.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace kadrel {

/// The open descriptors (borrowed) that become the child's standard input, output and error.
struct StandardStreams {
  int input = 0;
  int output = 1;
  int error = 2;
};

/// How a child ended.
struct ProgramEnd {
  bool exited_normally = false;  ///< false when killed by a signal
  int status = 0;                ///< exit status when exited_normally, else the signal number
};

/// Starts `program` (argv[0] is its path, then `arguments`) with the caller's
/// environment, `streams` as descriptors 0–2 and no other descriptor, SIGPIPE at
/// its default action and no signal blocked. It leads a process group of its own,
/// so signals sent to ours do not reach it; with `own_session` it leads a new
/// session too, away from our terminal. Returns the child's process id, or the
/// system's error text when a set-up call or the start fails.
std::expected<pid_t, std::string> spawn_program(const std::filesystem::path& program,
                                                std::span<const std::string> arguments, StandardStreams streams,
                                                bool own_session = false);

/// Blocks until the child has ended without reaping it, so its process id stays
/// reserved until wait_program; the system's error text on failure.
std::expected<void, std::string> await_end(pid_t child);

/// Waits for the child to end and reaps it, retrying interrupted waits; the
/// system's error text on failure.
std::expected<ProgramEnd, std::string> wait_program(pid_t child);

/// Sends `signal_number` to the child; a child that already ended is no error.
void signal_program(pid_t child, int signal_number);

}  // namespace kadrel
