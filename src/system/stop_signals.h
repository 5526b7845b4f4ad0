#pragma once
// SIGTERM, SIGINT (Ctrl-C) and SIGHUP end the program cleanly: every child it
// started is ended and waited for, no run is left looking finished, and the
// process exits with 128 + the signal's number.
#include <expected>
#include <string>

namespace kadrel {

/// Watches the three signals from now on (a signal ignored when the program
/// started, as SIGHUP under nohup, stays ignored). On the first that arrives, a
/// thread of its own refuses every new child, ends the live ones and then the
/// process. Call once, early in main. The system's error text when it cannot be set up.
std::expected<void, std::string> watch_stop_signals();

/// True once one of the signals has arrived.
bool stop_requested();

/// For a thread whose work a stop has cut short: waits for the watcher to end
/// the process, so that nothing reports the cut-short work as an outcome of its own.
[[noreturn]] void await_stop();

}  // namespace kadrel
