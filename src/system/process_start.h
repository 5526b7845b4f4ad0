#pragma once
// What the program makes sure of before anything else: its three standard
// descriptors are open, and a reader of its output that goes away is no signal.
#include <expected>
#include <string>

namespace kadrel {

/// Opens /dev/null onto each of descriptors 0–2 that is closed, so that no file
/// the program opens later takes a standard number and receives its progress
/// lines. The system's error text when one cannot be opened.
std::expected<void, std::string> open_missing_standard_streams();

/// Ignores SIGPIPE: a write to a closed pipe (standard error read by `head`)
/// fails with EPIPE instead of ending the process.
void ignore_broken_pipes();

}  // namespace kadrel
