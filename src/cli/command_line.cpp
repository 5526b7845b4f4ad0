#include "cli/command_line.h"

#include <unistd.h>

#include <string_view>
#include <vector>

#include "common/product.h"
#include "system/files.h"
#include "common/utf8.h"
#include "run/draft_run.h"
#include "run/progress_sinks.h"
#include "run/run_tools.h"
#include "system/stop_signals.h"

namespace kadrel {
namespace {

constexpr std::string_view PREVIEW = "--preview";
constexpr std::string_view END_OF_OPTIONS = "--";

// "-" alone names no option (by custom, standard input); anything longer that starts with "-" does.
bool is_option(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

UsageError unknown_option(std::string_view option) {
  // Named as text: bytes that are not UTF-8 would only garble the terminal.
  return {std::string(UNKNOWN_OPTION) + decode_lossy(option) + "'\n" + USAGE, EXIT_UNKNOWN_OPTION};
}

}  // namespace

std::expected<Command, UsageError> parse_command_line(std::span<const std::string> arguments) {
  std::vector<std::string_view> operands;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    if (options_ended || !is_option(argument)) {
      operands.push_back(argument);
    } else if (argument == END_OF_OPTIONS) {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      return Command{Command::Kind::Help, {}};
    } else if (argument == "--version") {
      return Command{Command::Kind::Version, {}};
    } else if (argument != PREVIEW) {
      return std::unexpected(unknown_option(argument));
    }
  }
  // The run's grammar: --preview first, then the brief, the output folder, the reference and the footage.
  if (arguments.empty() || arguments[0] != PREVIEW) return std::unexpected(UsageError{USAGE});
  if (operands.empty()) return std::unexpected(UsageError{MISSING_BRIEF});
  if (!is_valid_utf8(operands[0])) return std::unexpected(UsageError{INVALID_BRIEF});
  if (operands.size() < 2) return std::unexpected(UsageError{MISSING_FOLDER});
  if (operands.size() < 3) return std::unexpected(UsageError{MISSING_REFERENCE});

  Command command;
  command.request.brief = operands[0];
  command.request.output_dir = operands[1];
  command.request.reference = operands[2];
  for (std::size_t i = 3; i < operands.size(); ++i) command.request.footage.emplace_back(operands[i]);
  return command;
}

int run_command_line(std::span<const std::string> arguments) {
  auto fail = [](const std::string& message, int status = EXIT_ERROR) {
    (void)write_all(STDERR_FILENO, message + "\n");
    return status;
  };
  auto print = [&](const std::string& text) {
    if (auto printed = write_all(STDOUT_FILENO, text); !printed) return fail(printed.error());
    return 0;
  };
  auto command = parse_command_line(arguments);
  if (!command) return fail(command.error().message, command.error().exit_status);
  switch (command->kind) {
    case Command::Kind::Help: return print(HELP);
    case Command::Kind::Version: return print(std::string(PROGRAM_NAME) + " " + product_version() + "\n");
    case Command::Kind::Run: break;
  }
  auto tools = program_tools();
  if (!tools) return fail(tools.error());
  auto outcome = [&] {
    CommandLineSink sink;  // gone, with its live line, before anything else is printed
    return run_draft(std::move(command->request), sink, *tools);
  }();
  // A stop cut the run short (its message would only say a tool was killed) or
  // came as it ended: the stop's own exit status is the answer.
  if (stop_requested()) await_stop();
  if (!outcome) return fail(outcome.error());
  return print(display_path(outcome->run_folder) + "\n");
}

}  // namespace kadrel
