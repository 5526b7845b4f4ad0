#include "cli/command_line.h"

#include <unistd.h>

#include "system/files.h"
#include "common/utf8.h"
#include "run/draft_run.h"
#include "run/progress_sinks.h"
#include "run/run_tools.h"
#include "system/stop_signals.h"

namespace kadrel {

std::expected<RunRequest, std::string> parse_command_line(std::span<const std::string> arguments) {
  if (arguments.empty() || !is_valid_utf8(arguments[0]) || arguments[0] != "--preview")
    return std::unexpected(USAGE);
  if (arguments.size() < 2) return std::unexpected(MISSING_BRIEF);
  if (!is_valid_utf8(arguments[1])) return std::unexpected(INVALID_BRIEF);
  if (arguments.size() < 3) return std::unexpected(MISSING_FOLDER);
  if (arguments.size() < 4) return std::unexpected(MISSING_REFERENCE);

  RunRequest request;
  request.brief = arguments[1];
  request.output_dir = arguments[2];
  request.reference = arguments[3];
  for (std::size_t i = 4; i < arguments.size(); ++i) request.footage.emplace_back(arguments[i]);
  return request;
}

int run_command_line(std::span<const std::string> arguments) {
  auto fail = [](const std::string& message) {
    (void)write_all(STDERR_FILENO, message + "\n");
    return 1;
  };
  auto request = parse_command_line(arguments);
  if (!request) return fail(request.error());
  auto tools = program_tools();
  if (!tools) return fail(tools.error());
  auto outcome = [&] {
    CommandLineSink sink;  // gone, with its live line, before anything else is printed
    return run_draft(std::move(*request), sink, *tools);
  }();
  // A stop cut the run short (its message would only say a tool was killed) or
  // came as it ended: the stop's own exit status is the answer.
  if (stop_requested()) await_stop();
  if (!outcome) return fail(outcome.error());
  if (auto printed = write_all(STDOUT_FILENO, display_path(outcome->run_folder) + "\n"); !printed)
    return fail(printed.error());
  return 0;
}

}  // namespace kadrel
