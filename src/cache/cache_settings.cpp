#include "cache/cache_settings.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace kadrel {
namespace {

constexpr const char* CACHE_FOLDER_NAME = "kadrel";

struct LimitUnit {
  std::string_view suffix;
  int shift;
};
constexpr LimitUnit LIMIT_UNITS[] = {{"", 0}, {"K", 10}, {"M", 20}, {"G", 30}};

std::optional<std::uint64_t> read_limit(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  const std::string_view suffix(end, static_cast<std::size_t>(text.data() + text.size() - end));
  for (const LimitUnit& unit : LIMIT_UNITS) {
    if (suffix != unit.suffix) continue;
    if (unit.shift > 0 && number > (UINT64_MAX >> unit.shift)) return std::nullopt;
    return number << unit.shift;
  }
  return std::nullopt;
}

// An empty variable counts as one that is not set.
std::string_view value_of(const EnvironmentLookup& environment, const char* name) {
  const char* value = environment(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

std::expected<std::optional<CacheSettings>, std::string> cache_settings(const EnvironmentLookup& environment) {
  const std::string_view switch_value = value_of(environment, CACHE_SWITCH_VARIABLE);
  if (switch_value == "off") return std::nullopt;
  if (!switch_value.empty() && switch_value != "on") return std::unexpected(BAD_CACHE_SWITCH);

  CacheSettings settings;
  if (const std::string_view limit = value_of(environment, CACHE_LIMIT_VARIABLE); !limit.empty()) {
    const auto bytes = read_limit(limit);
    if (!bytes) return std::unexpected(BAD_CACHE_LIMIT);
    settings.limit = *bytes;
  }

  if (const std::string_view folder = value_of(environment, CACHE_FOLDER_VARIABLE); !folder.empty()) {
    std::error_code error;
    settings.folder = std::filesystem::absolute(std::filesystem::path(folder), error);
    if (error) return std::nullopt;
    return settings;
  }
  // The XDG base directory rules: a relative XDG_CACHE_HOME is not to be used.
  if (const std::filesystem::path xdg(value_of(environment, "XDG_CACHE_HOME")); xdg.is_absolute()) {
    settings.folder = xdg / CACHE_FOLDER_NAME;
    return settings;
  }
  const std::filesystem::path home(value_of(environment, "HOME"));
  if (!home.is_absolute()) return std::nullopt;
  settings.folder = home / ".cache" / CACHE_FOLDER_NAME;
  return settings;
}

const char* process_environment(const char* name) { return std::getenv(name); }

}  // namespace kadrel
