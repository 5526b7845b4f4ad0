#pragma once
// What the review's web view may load: the files inside one folder (after
// every "..", escape and symbolic link is resolved), inline data and blobs,
// nothing else. The same decision becomes the web engine's content rules: a
// block-everything rule followed by one exception per file the folder holds.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kadrel::desk {

/// Resolves a path to its canonical form (every link followed); empty when it cannot be resolved.
using ResolvePath = std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;

/// The system's resolver (realpath).
std::optional<std::filesystem::path> resolve_on_disk(const std::filesystem::path& path);

class WebFolderFilter {
 public:
  /// A filter for the folder of a "file:" URL ending in "/"; an error text
  /// when the URL is no such URL or the folder cannot be resolved.
  static std::expected<WebFolderFilter, std::string> forFolderURL(std::string_view folder_url,
                                                                 ResolvePath resolve = resolve_on_disk);

  /// True for "data:", "blob:" and "about:blank", and for a "file:" URL whose
  /// file resolves to a path inside the folder. Query and fragment are ignored.
  bool allows(std::string_view url) const;

  /// The URL under the folder's URL of a path relative to the folder, escaped
  /// as a browser writes it.
  std::string urlOf(const std::filesystem::path& relative) const;

  /// Content rules (JSON) that block every load except those `allows` admits
  /// among `relative_files` (paths relative to the folder), inline data and blobs.
  std::string contentRules(const std::vector<std::filesystem::path>& relative_files) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  WebFolderFilter(std::string folder_url, std::filesystem::path folder, ResolvePath resolve);
  std::string folder_url_;
  std::filesystem::path folder_;  ///< canonical
  ResolvePath resolve_;
};

/// The regular files under a folder, relative to it, without descending into
/// linked folders; links to files are listed (the filter decides on them).
std::vector<std::filesystem::path> files_under(const std::filesystem::path& folder);

}  // namespace kadrel::desk
