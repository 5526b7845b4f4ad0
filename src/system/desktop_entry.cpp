#include "system/desktop_entry.h"

#include <cstdlib>
#include <system_error>

#include "system/child_door.h"
#include "system/files.h"

namespace kadrel {
namespace {

constexpr std::string_view ENTRY_GROUP = "[Desktop Entry]";
constexpr std::string_view DESKTOP_SUFFIX = ".desktop";

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The first argument of an Exec value: a word up to the first space, or a quoted
// one whose backslashes escape the next character.
std::string first_word(std::string_view exec) {
  std::string word;
  if (exec.starts_with('"')) {
    for (std::size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) {
      if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
      word += exec[i];
    }
    return word;
  }
  return std::string(exec.substr(0, exec.find(' ')));
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// The folders of a colon-separated list, empty ones left out.
std::vector<std::filesystem::path> folder_list(std::string_view list) {
  std::vector<std::filesystem::path> folders;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view folder = list.substr(0, colon);
    if (!folder.empty()) folders.emplace_back(folder);
    list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
  }
  return folders;
}

bool executable_file(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::is_regular_file(status)) return false;
  using std::filesystem::perms;
  return (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none;
}

}  // namespace

std::optional<DesktopEntry> read_desktop_entry(std::string_view text) {
  DesktopEntry entry;
  bool in_entry = false, has_exec = false;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    const std::string_view line = trim_spaces(text.substr(0, feed));
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    if (line.starts_with('[')) {
      in_entry = line == ENTRY_GROUP;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!in_entry || line.starts_with('#') || equals == std::string_view::npos) continue;
    const std::string_view key = trim_spaces(line.substr(0, equals));
    const std::string_view value = trim_spaces(line.substr(equals + 1));
    if (key == "Name") entry.name = value;
    if (key == "Exec") {
      entry.program = first_word(value);
      has_exec = !entry.program.empty();
    }
  }
  if (!has_exec) return std::nullopt;
  return entry;
}

std::optional<std::string> gio_default_application(std::string_view gio_mime_output) {
  const std::string_view first_line = trim_spaces(gio_mime_output.substr(0, gio_mime_output.find('\n')));
  if (!first_line.ends_with(DESKTOP_SUFFIX)) return std::nullopt;
  // Desktop entry ids hold no spaces; the words before the id are GIO's, in the user's language.
  const std::size_t space = first_line.rfind(' ');
  const std::string_view id = space == std::string_view::npos ? first_line : first_line.substr(space + 1);
  if (id.size() <= DESKTOP_SUFFIX.size()) return std::nullopt;
  return std::string(id);
}

std::vector<std::filesystem::path> application_folders() {
  std::vector<std::filesystem::path> folders;
  const std::string data_home = environment("XDG_DATA_HOME");
  const std::string home = environment("HOME");
  if (!data_home.empty())
    folders.push_back(std::filesystem::path(data_home) / "applications");
  else if (!home.empty())
    folders.push_back(std::filesystem::path(home) / ".local/share/applications");
  std::string data_dirs = environment("XDG_DATA_DIRS");
  if (data_dirs.empty()) data_dirs = "/usr/local/share:/usr/share";
  for (const std::filesystem::path& folder : folder_list(data_dirs)) folders.push_back(folder / "applications");
  return folders;
}

std::optional<std::filesystem::path> find_program(std::string_view program, std::string_view search_path) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string_view::npos) {
    if (executable_file(program)) return std::filesystem::path(program);
    return std::nullopt;
  }
  for (const std::filesystem::path& folder : folder_list(search_path))
    if (executable_file(folder / program)) return folder / program;
  return std::nullopt;
}

std::expected<TypeHandler, std::string> type_handler(std::string_view mime_type, const std::filesystem::path& gio,
                                                     std::span<const std::filesystem::path> folders) {
  const std::string none = display_path(gio) + " names no application for " + std::string(mime_type);
  ToolCommand command{gio, {"mime", std::string(mime_type)}};
  command.error = ChildStream::null();
  const auto ended = start_and_wait(command);
  if (!ended) return std::unexpected(ended.error());
  const std::optional<std::string> id = ended->succeeded() ? gio_default_application(ended->standard_output)
                                                           : std::nullopt;
  if (!id) return std::unexpected(none);
  for (const std::filesystem::path& folder : folders) {
    const std::filesystem::path file = folder / *id;
    const auto status = status_follow(file);
    if (!status || !status->is_regular()) continue;
    auto text = read_whole_file(file);
    if (!text) return std::unexpected(std::move(text.error()));
    std::optional<DesktopEntry> entry = read_desktop_entry(*text);
    if (!entry) return std::unexpected(display_path(file) + " starts no program");
    std::optional<std::filesystem::path> program = find_program(entry->program, environment("PATH"));
    if (!program) return std::unexpected(display_path(file) + " starts " + entry->program + ", which is not there");
    return TypeHandler{*id, file, std::move(*entry), std::move(*program)};
  }
  return std::unexpected(*id + " is in none of the folders of desktop entries");
}

}  // namespace kadrel
