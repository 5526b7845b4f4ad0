#include "viewer/file_url.h"

#include <system_error>

#include "common/percent_escapes.h"

namespace kadrel::viewer {

namespace {

constexpr std::string_view FILE_SCHEME = "file://";

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

}  // namespace

std::optional<std::string> fileURL(const std::filesystem::path& path, bool is_directory) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return std::nullopt;
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string url(FILE_SCHEME);
  for (unsigned char c : absolute.native()) {
    if (unreserved(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += HEX[c >> 4];
      url += HEX[c & 15];
    }
  }
  if (is_directory && !url.ends_with('/')) url += '/';
  return url;
}

std::optional<std::filesystem::path> fileSystemPath(std::string_view url) {
  if (!url.starts_with(FILE_SCHEME)) return std::nullopt;
  std::string_view rest = url.substr(FILE_SCHEME.size());
  if (rest.starts_with("localhost/")) rest.remove_prefix(std::string_view("localhost").size());
  if (!rest.starts_with('/')) return std::nullopt;
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::optional<std::string> decoded = percent_decoded(rest);
  if (!decoded) return std::nullopt;
  std::string& bytes = *decoded;
  // A folder's URL ends in "/"; its path does not.
  while (bytes.size() > 1 && bytes.ends_with('/')) bytes.pop_back();
  return std::filesystem::path(bytes);
}

std::optional<std::string> resolveURL(std::string_view reference, std::string_view folder_url) {
  if (!folder_url.starts_with(FILE_SCHEME) || !folder_url.ends_with('/')) return std::nullopt;
  if (folder_url.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  return std::string(folder_url) + std::string(reference);
}

}  // namespace kadrel::viewer
