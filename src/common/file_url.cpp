#include "common/file_url.h"

#include <system_error>

#include "common/percent_escapes.h"

namespace kadrel {
namespace {

constexpr std::string_view FILE_SCHEME = "file:";
constexpr std::string_view LOCAL_HOST = "localhost";
constexpr std::string_view PATH_PUNCTUATION = "/-._~!$&'()*+,;=:@";

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (lower_ascii(text[i]) != lower[i]) return false;
  return true;
}

bool kept_in_path(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         PATH_PUNCTUATION.find(c) != std::string_view::npos;
}

}  // namespace

std::string url_path_escaped(std::string_view bytes) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(bytes.size());
  for (char c : bytes) {
    if (kept_in_path(c)) {
      escaped += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    escaped += '%';
    escaped += HEX[byte >> 4];
    escaped += HEX[byte & 15];
  }
  return escaped;
}

std::optional<std::string> file_url(const std::filesystem::path& path, bool is_folder) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return std::nullopt;
  std::string url = "file://" + url_path_escaped(absolute.native());
  if (is_folder && !url.ends_with('/')) url += '/';
  return url;
}

std::optional<std::filesystem::path> path_of_file_url(std::string_view url) {
  if (url.size() < FILE_SCHEME.size() || !equal_ignoring_case(url.substr(0, FILE_SCHEME.size()), FILE_SCHEME))
    return std::nullopt;
  std::string rest(url.substr(FILE_SCHEME.size()));
  // A web engine reads a backslash in a file URL as a slash, before any escape is decoded.
  for (char& c : rest)
    if (c == '\\') c = '/';
  if (const std::size_t end = rest.find_first_of("?#"); end != std::string::npos) rest.resize(end);
  if (rest.starts_with("//")) {
    const std::size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return std::nullopt;
    const std::string_view host = std::string_view(rest).substr(2, slash - 2);
    if (!host.empty() && !equal_ignoring_case(host, LOCAL_HOST)) return std::nullopt;
    rest.erase(0, slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  std::optional<std::string> bytes = percent_decoded(rest);
  if (!bytes || bytes->find('\0') != std::string::npos) return std::nullopt;
  return std::filesystem::path(std::move(*bytes));
}

bool is_folder_url(std::string_view url) {
  return url.ends_with('/') && url.find_first_of("?#") == std::string_view::npos;
}

std::optional<std::string> url_in_folder(std::string_view folder_url, std::string_view reference) {
  if (!is_folder_url(folder_url) || !path_of_file_url(folder_url)) return std::nullopt;
  std::string url(folder_url);
  url += reference;
  return url;
}

}  // namespace kadrel
