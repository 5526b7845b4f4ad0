#pragma once
// File URLs for the review: a folder's URL, a URL's file-system path, and a
// page URL relative to its folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kadrel::viewer {

/// "file://" and the absolute path, percent-encoded, with a final "/" for a
/// folder. A relative path is taken from the current folder; empty when the
/// path is empty or the current folder cannot be read.
std::optional<std::string> fileURL(const std::filesystem::path& path, bool is_directory);

/// The path of a "file:" URL with an empty or "localhost" host, without query
/// and fragment; empty for any other URL or a broken escape.
std::optional<std::filesystem::path> fileSystemPath(std::string_view url);

/// `reference` (a relative path, possibly with a fragment, no "..") resolved
/// against a folder URL ending in "/"; empty when the base is not such a URL.
std::optional<std::string> resolveURL(std::string_view reference, std::string_view folder_url);

}  // namespace kadrel::viewer
