#include "cache/tool_reuse.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "cache/digest.h"
#include "cache/work_cache.h"
#include "system/child_registry.h"
#include "system/files.h"

namespace kadrel {
namespace {

constexpr const char* KEY_HEADER = "kadrel work cache 1\n";
constexpr const char* STANDARD_OUTPUT_PART = "stdout";

std::string output_part(std::size_t index) { return "output-" + std::to_string(index); }

// Lengths go before texts, so that no argument or path can be read as two.
void add_line(std::string& key, std::string_view word, std::string_view text) {
  key += word;
  key += ' ';
  key += std::to_string(text.size());
  key += ' ';
  key += text;
  key += '\n';
}

void replace_every(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The descriptor the command's standard output goes to, or -1.
int given_output(const ToolCommand& command) {
  if (command.stdout_fd >= 0) return command.stdout_fd;
  return command.output.mode == ChildStream::Mode::Descriptor ? command.output.descriptor : -1;
}

// The descriptor the command reads its standard input from, or -1.
int given_input(const ToolCommand& command) {
  if (command.stdin_fd >= 0) return command.stdin_fd;
  return command.input.mode == ChildStream::Mode::Descriptor ? command.input.descriptor : -1;
}

bool reads_standard_input(const ToolCommand& command) {
  return command.stdin_fd >= 0 || command.input.mode != ChildStream::Mode::Null;
}

// Where a standard input known by its content starts and ends.
struct InputRange {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
};

std::optional<InputRange> input_range(int fd) {
  const auto from = file_position(fd);
  const auto version = file_version(fd);
  if (!from || !version || *from > version->size) return std::nullopt;
  return InputRange{*from, version->size};
}

// The digest of the bytes of `fd` in `range`, read through its own offsets.
std::optional<std::string> range_digest(int fd, InputRange range) {
  Sha256 digest;
  std::string piece(std::size_t{1} << 20, '\0');
  for (std::uint64_t at = range.from; at < range.to;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), range.to - at));
    auto got = read_at(fd, at, std::span<char>(piece.data(), want));
    if (!got || *got != want) return std::nullopt;
    digest.update(std::string_view(piece.data(), want));
    at += want;
  }
  return digest.hex_digest();
}

// What the key says, with the inputs' versions and contents it was made from.
struct Description {
  std::string key;
  std::vector<FileVersion> inputs;  ///< identified inputs, then those known by content
  std::vector<std::string> contents;  ///< the digests of those known by content
  FileVersion tool;
  std::optional<InputRange> input;  ///< a standard input known by its content
  FileVersion input_version;
};

std::optional<Description> describe(WorkCache& cache, const ToolCommand& command, const ToolFiles& files) {
  Description described;
  const auto identity = cache.tool_identity(command.program);
  const auto tool = file_version(command.program);
  if (!identity || !tool) return std::nullopt;
  described.tool = *tool;
  std::string& key = described.key;
  key = KEY_HEADER;
  key += *identity;
  for (std::string argument : command.arguments) {
    for (std::size_t i = 0; i < files.by_content.size(); ++i)
      replace_every(argument, files.by_content[i].text, "{content " + std::to_string(i) + "}");
    for (std::size_t i = 0; i < files.outputs.size(); ++i)
      replace_every(argument, files.outputs[i].native(), "{output " + std::to_string(i) + "}");
    add_line(key, "argument", argument);
  }
  for (const std::filesystem::path& input : files.inputs) {
    const auto version = file_version(input);
    if (!version) return std::nullopt;
    add_line(key, "input", input.native());
    key += "input-file " + version_text(*version) + "\n";
    described.inputs.push_back(*version);
  }
  for (std::size_t i = 0; i < files.by_content.size(); ++i) {
    const auto version = file_version(files.by_content[i].path);
    auto content = read_whole_file(files.by_content[i].path);
    if (!version || !content) return std::nullopt;
    described.contents.push_back(sha256_hex(*content));
    key += "content {content " + std::to_string(i) + "} " + described.contents.back() + "\n";
    described.inputs.push_back(*version);
  }
  if (files.input_by_content) {
    const int given = given_input(command);
    if (given < 0) return std::nullopt;
    described.input = input_range(given);
    const auto version = file_version(given);
    if (!described.input || !version) return std::nullopt;
    const auto digest =
        files.input_digest.empty() ? range_digest(given, *described.input) : std::optional(files.input_digest);
    if (!digest) return std::nullopt;
    described.input_version = *version;
    key += "stdin " + *digest + "\n";
  } else {
    key += "stdin null\n";
  }
  for (std::size_t i = 0; i < files.outputs.size(); ++i) key += "output {output " + std::to_string(i) + "}\n";
  const int given = given_output(command);
  key += given >= 0 ? "stdout given\n"
                    : command.output.mode == ChildStream::Mode::Captured ? "stdout captured\n" : "stdout null\n";
  return described;
}

// Puts a stored run's outputs in place; nothing (with every trace of the attempt
// undone) when there is no entry or it cannot be put in place.
std::optional<ToolExit> replay(WorkCache& cache, const ToolCommand& command, const ToolFiles& files,
                               const Description& described) {
  auto entry = cache.find(described.key);
  if (!entry) return std::nullopt;
  const int given = given_output(command);
  std::vector<std::filesystem::path> created;
  std::optional<std::uint64_t> given_at;
  auto undo = [&]() -> std::optional<ToolExit> {
    for (const std::filesystem::path& path : created) (void)remove_file(path);
    if (given_at) (void)set_file_position(given, *given_at);
    if (described.input) (void)set_file_position(given_input(command), described.input->from);
    return std::nullopt;
  };
  for (std::size_t i = 0; i < files.outputs.size(); ++i) {
    auto file = create_new_for_writing(files.outputs[i]);
    if (!file) return undo();
    created.push_back(files.outputs[i]);
    if (!entry->copy_to(output_part(i), file->get())) return undo();
  }
  ToolExit exit{true, 0, {}, {}};
  // The tool would have read its standard input to the end.
  if (described.input && !set_file_position(given_input(command), described.input->to)) return undo();
  if (given >= 0) {
    auto position = file_position(given);
    if (!position) return undo();
    given_at = *position;
    if (!entry->copy_to(STANDARD_OUTPUT_PART, given)) return undo();
  } else if (command.output.mode == ChildStream::Mode::Captured) {
    auto printed = entry->read(STANDARD_OUTPUT_PART);
    if (!printed) return undo();
    exit.standard_output = std::move(*printed);
  }
  return exit;
}

bool settled(const FileVersion& version, std::chrono::system_clock::time_point started) {
  using namespace std::chrono;
  const auto changed = system_clock::time_point(duration_cast<system_clock::duration>(
      seconds(version.changed.seconds) + nanoseconds(version.changed.nanoseconds)));
  return changed + seconds(SETTLING_SECONDS) <= started;
}

// Stores a finished run when every input is still the version the key names, those
// known by their version having settled before the run began and those known by
// their content still holding it. A store that fails leaves the cache as it was.
void record(WorkCache& cache, const ToolCommand& command, const ToolFiles& files, const Description& described,
            std::chrono::system_clock::time_point started, std::optional<std::uint64_t> given_from,
            const ToolExit& exit) {
  for (std::size_t i = 0; i < files.inputs.size(); ++i) {
    const auto now = file_version(files.inputs[i]);
    if (!now || *now != described.inputs[i] || !settled(*now, started)) return;
  }
  for (std::size_t i = 0; i < files.by_content.size(); ++i) {
    const auto now = file_version(files.by_content[i].path);
    if (!now || *now != described.inputs[files.inputs.size() + i]) return;
    const auto content = read_whole_file(files.by_content[i].path);
    if (!content || sha256_hex(*content) != described.contents[i]) return;
  }
  if (const auto tool = file_version(command.program); !tool || *tool != described.tool) return;
  if (described.input) {
    const auto now = file_version(given_input(command));
    if (!now || *now != described.input_version) return;
  }

  std::vector<EntrySource> parts;
  std::vector<UniqueFd> opened;
  const int given = given_output(command);
  if (given >= 0) {
    const auto given_to = file_position(given);
    if (!given_from || !given_to || *given_to < *given_from) return;
    parts.push_back(EntrySource{STANDARD_OUTPUT_PART, {}, given, *given_from, *given_to - *given_from});
  } else if (command.output.mode == ChildStream::Mode::Captured) {
    parts.push_back(EntrySource{STANDARD_OUTPUT_PART, exit.standard_output});
  }
  for (std::size_t i = 0; i < files.outputs.size(); ++i) {
    auto file = open_for_reading(files.outputs[i]);
    if (!file) return;
    const auto version = file_version(file->get());
    if (!version) return;
    parts.push_back(EntrySource{output_part(i), {}, file->get(), 0, version->size});
    opened.push_back(std::move(*file));
  }
  (void)cache.store(described.key, parts);
}

}  // namespace

std::optional<std::string> standard_input_digest(int fd) {
  const auto range = input_range(fd);
  if (!range) return std::nullopt;
  return range_digest(fd, *range);
}

std::expected<ToolExit, std::string> reuse_or_start(WorkCache* cache, const ToolCommand& command,
                                                    const ToolFiles& files, const KeepRun& keep) {
  if (cache == nullptr || (reads_standard_input(command) && !files.input_by_content) ||
      command.output.mode == ChildStream::Mode::Inherited)
    return start_and_wait(command);
  if (live_children().stopping()) return std::unexpected(STOPPING);
  const auto described = describe(*cache, command, files);
  if (!described) return start_and_wait(command);
  if (auto replayed = replay(*cache, command, files, *described)) return std::move(*replayed);

  const int given = given_output(command);
  std::optional<std::uint64_t> given_from;
  if (given >= 0)
    if (auto position = file_position(given)) given_from = *position;
  const auto started = std::chrono::system_clock::now();
  auto ended = start_and_wait(command);
  if (ended && keep(*ended)) record(*cache, command, files, *described, started, given_from, *ended);
  return ended;
}

}  // namespace kadrel
