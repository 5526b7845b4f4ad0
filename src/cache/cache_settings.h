#pragma once
// Where the cache of finished work lives and how large it may grow, as the
// environment says: the program's one set of settings that are not part of a run.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kadrel {

/// The environment variables read here.
inline constexpr const char* CACHE_SWITCH_VARIABLE = "KADREL_CACHE";
inline constexpr const char* CACHE_FOLDER_VARIABLE = "KADREL_CACHE_DIR";
inline constexpr const char* CACHE_LIMIT_VARIABLE = "KADREL_CACHE_MAX";

/// The bound when KADREL_CACHE_MAX is not set: 2 GiB.
inline constexpr std::uint64_t DEFAULT_CACHE_LIMIT = std::uint64_t{2} << 30;

inline constexpr const char* BAD_CACHE_SWITCH = "KADREL_CACHE must be on or off";
inline constexpr const char* BAD_CACHE_LIMIT =
    "KADREL_CACHE_MAX must be a whole number of bytes, optionally followed by K, M or G";

/// Where the cache lives and the most its entries may hold, in bytes.
struct CacheSettings {
  std::filesystem::path folder;  ///< absolute
  std::uint64_t limit = DEFAULT_CACHE_LIMIT;
  bool operator==(const CacheSettings&) const = default;
};

/// Looks an environment variable up: its value, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

/// The settings `environment` asks for, or nothing when the cache is off:
/// KADREL_CACHE "off" turns it off ("on" or unset leave it on); the folder is
/// KADREL_CACHE_DIR (made absolute), else $XDG_CACHE_HOME/kadrel when that is an
/// absolute path, else $HOME/.cache/kadrel, and nothing without a home; the limit
/// is KADREL_CACHE_MAX, bytes with an optional K, M or G (powers of 1024).
/// BAD_CACHE_SWITCH or BAD_CACHE_LIMIT for a value it cannot read.
std::expected<std::optional<CacheSettings>, std::string> cache_settings(const EnvironmentLookup& environment);

/// The process's own environment, for cache_settings.
const char* process_environment(const char* name);

}  // namespace kadrel
