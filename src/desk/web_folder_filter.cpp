#include "desk/web_folder_filter.h"

#include <climits>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "common/percent_escapes.h"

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

// The file-system path a "file:" URL names, as a browser reads it: host empty or
// "localhost", backslashes taken as slashes, escapes decoded. Empty for any other form.
std::optional<std::filesystem::path> pathOfFileURL(std::string_view url) {
  if (!startsWithNoCase(url, "file:")) return std::nullopt;
  std::string rest(url.substr(5));
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    const std::size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return std::nullopt;
    const std::string host = rest.substr(2, slash - 2);
    if (!host.empty() && !startsWithNoCase(host, "localhost")) return std::nullopt;
    if (!host.empty() && host.size() != 9) return std::nullopt;
    rest = rest.substr(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  std::optional<std::string> decoded = percent_decoded(rest);
  if (!decoded) return std::nullopt;
  std::string& bytes = *decoded;
  if (bytes.find('\0') != std::string::npos) return std::nullopt;
  return std::filesystem::path(bytes);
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
  if (!folder_url.ends_with('/') || folder_url.find_first_of("?#") != std::string_view::npos)
    return std::unexpected("not a folder URL: " + std::string(folder_url));
  const std::optional<std::filesystem::path> path = pathOfFileURL(folder_url);
  if (!path) return std::unexpected("not a file URL: " + std::string(folder_url));
  std::optional<std::filesystem::path> folder = resolve(*path);
  if (!folder) return std::unexpected("the folder cannot be resolved: " + path->string());
  return WebFolderFilter(std::string(folder_url), std::move(*folder), std::move(resolve));
}

bool WebFolderFilter::allows(std::string_view url) const {
  if (startsWithNoCase(url, "data:") || startsWithNoCase(url, "blob:")) return true;
  if (url == "about:blank") return true;
  const std::optional<std::filesystem::path> path = pathOfFileURL(url);
  if (!path) return false;
  // Resolving follows every link and "..", so only where the file really is counts.
  const std::optional<std::filesystem::path> resolved = resolve_(*path);
  return resolved && inside(*resolved, folder_);
}

std::string WebFolderFilter::urlOf(const std::filesystem::path& relative) const {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string url = folder_url_;
  for (unsigned char c : relative.generic_string()) {
    // What a browser leaves as it is in a path; everything else is escaped.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += HEX[c >> 4];
      url += HEX[c & 15];
    }
  }
  return url;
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
