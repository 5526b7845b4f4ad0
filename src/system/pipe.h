#pragma once
// Pipes whose both ends are closed on exec, so a child started by another
// thread never holds one open. Linux makes them in one call (pipe_linux.cpp);
// elsewhere the flag is set right after (pipe_posix.cpp).
#include <expected>
#include <string>

#include "system/files.h"

namespace kadrel {

/// The two ends of one pipe.
struct PipeEnds {
  UniqueFd read;
  UniqueFd write;
};

/// A new pipe with both ends close-on-exec; the system's error text on failure.
std::expected<PipeEnds, std::string> make_pipe();

}  // namespace kadrel
