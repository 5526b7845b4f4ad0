#include "desk/web_folder_filter.h"

#include <climits>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "common/file_url.h"

namespace kadrel::desk {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

// Strictly below `folder`, component by component.
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty() && std::next(f) == folder.end()) break;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return p != path.end() && !p->empty();
}

// A URL as a regular expression of the content rules, inside a JSON string.
std::string ruleText(std::string_view url) {
  std::string out;
  for (char c : url) {
    if (std::string_view(".*+?^$()[]{}|\\/").find(c) != std::string_view::npos) {
      out += "\\\\";
      out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    } else if (c == '"') {
      out += "\\\"";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      return {};  // never in a URL this filter writes
    } else {
      out += c;
    }
  }
  return out;
}

constexpr std::string_view ALWAYS_ALLOWED_RULES =
    "{\"trigger\":{\"url-filter\":\"^data:\"},\"action\":{\"type\":\"ignore-previous-rules\"}},"
    "{\"trigger\":{\"url-filter\":\"^blob:\"},\"action\":{\"type\":\"ignore-previous-rules\"}},"
    "{\"trigger\":{\"url-filter\":\"^about:blank\"},\"action\":{\"type\":\"ignore-previous-rules\"}}";

}  // namespace

std::optional<std::filesystem::path> resolve_on_disk(const std::filesystem::path& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::filesystem::path(resolved);
}

WebFolderFilter::WebFolderFilter(std::string folder_url, std::filesystem::path folder, ResolvePath resolve)
    : folder_url_(std::move(folder_url)), folder_(std::move(folder)), resolve_(std::move(resolve)) {}

std::expected<WebFolderFilter, std::string> WebFolderFilter::forFolderURL(std::string_view folder_url,
                                                                         ResolvePath resolve) {
  if (!is_folder_url(folder_url)) return std::unexpected("not a folder URL: " + std::string(folder_url));
  const std::optional<std::filesystem::path> path = path_of_file_url(folder_url);
  if (!path) return std::unexpected("not a file URL: " + std::string(folder_url));
  std::optional<std::filesystem::path> folder = resolve(*path);
  if (!folder) return std::unexpected("the folder cannot be resolved: " + path->string());
  return WebFolderFilter(std::string(folder_url), std::move(*folder), std::move(resolve));
}

bool WebFolderFilter::allows(std::string_view url) const {
  if (startsWithNoCase(url, "data:") || startsWithNoCase(url, "blob:")) return true;
  if (url == "about:blank") return true;
  const std::optional<std::filesystem::path> path = path_of_file_url(url);
  if (!path) return false;
  // Resolving follows every link and "..", so only where the file really is counts.
  const std::optional<std::filesystem::path> resolved = resolve_(*path);
  return resolved && inside(*resolved, folder_);
}

std::string WebFolderFilter::urlOf(const std::filesystem::path& relative) const {
  return folder_url_ + url_path_escaped(relative.generic_string());
}

std::string WebFolderFilter::contentRules(const std::vector<std::filesystem::path>& relative_files) const {
  std::string rules = "[{\"trigger\":{\"url-filter\":\".*\"},\"action\":{\"type\":\"block\"}},";
  rules += ALWAYS_ALLOWED_RULES;
  for (const std::filesystem::path& relative : relative_files) {
    const std::string url = urlOf(relative);
    if (!allows(url)) continue;
    const std::string pattern = ruleText(url);
    if (pattern.empty()) continue;
    // The file itself, and the file with a fragment (the page opens with one).
    for (const char* end : {"$", "#"}) {
      rules += ",{\"trigger\":{\"url-filter\":\"^" + pattern + end +
               "\",\"url-filter-is-case-sensitive\":true},\"action\":{\"type\":\"ignore-previous-rules\"}}";
    }
  }
  rules += "]";
  return rules;
}

std::vector<std::filesystem::path> files_under(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                   error);
  for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::filesystem::file_status status = it->symlink_status(error);
    if (error) break;
    if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status))
      files.push_back(it->path().lexically_relative(folder));
  }
  return files;
}

}  // namespace kadrel::desk
