#pragma once
// File URLs, both ways: a path written as a "file:" URL, and the path a "file:"
// URL names, read the way a web engine reads it. Paths are bytes: each one that
// a URL path cannot hold as it is travels as a percent escape, so names with
// spaces, "#", "?", "%", Thai or bytes that are not UTF-8 come back unchanged.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kadrel {

/// The bytes as a URL path: letters, digits, "/" and the other characters
/// RFC 3986 allows in a path ("-._~!$&'()*+,;=:@") as they are, every other
/// byte as "%XX" with upper-case hex digits. A web engine leaves all of these
/// as they are, so the result is also the URL it asks for.
std::string url_path_escaped(std::string_view bytes);

/// "file://" and the absolute path escaped by url_path_escaped, with a final "/"
/// for a folder. A relative path is taken from the current folder; nothing when
/// the path is empty or the current folder cannot be read.
std::optional<std::string> file_url(const std::filesystem::path& path, bool is_folder);

/// The path a "file:" URL names, read as a web engine reads it: the scheme in
/// any case, an empty or "localhost" host, "\" taken as "/", query and fragment
/// left out, then the escapes decoded. Nothing for any other URL, a broken
/// escape or an escaped NUL.
std::optional<std::filesystem::path> path_of_file_url(std::string_view url);

/// True for a URL that ends in "/" and has neither query nor fragment: the URL
/// of a folder, against which names are resolved by appending them.
bool is_folder_url(std::string_view url);

/// `reference` (a relative URL: escaped, no "..", possibly with a fragment)
/// resolved against a folder's "file:" URL; nothing when `folder_url` is no such URL.
std::optional<std::string> url_in_folder(std::string_view folder_url, std::string_view reference);

}  // namespace kadrel
