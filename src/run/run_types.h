#pragma once
// What starts a draft run, how it reports its stages, and what it hands back.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/constant_text.h"
#include "system/files.h"

namespace kadrel {

/// A request's brief is at most this many bytes of UTF-8, and it names 1 to MAX_FOOTAGE clips.
inline constexpr std::size_t MAX_BRIEF_BYTES = 8192;
inline constexpr std::size_t MAX_FOOTAGE = 24;

/// "1–24": how many clips a request may name, as the messages spell it.
constexpr std::string footage_range_text() { return "1\u2013" + decimal_digits(MAX_FOOTAGE); }

/// The complete input of one draft run.
struct RunRequest {
  std::string brief;  ///< UTF-8; as given on the command line, trimmed by the desktop window
  std::filesystem::path reference;
  std::vector<std::filesystem::path> footage;
  std::filesystem::path output_dir;
};

/// Receives the run's stage messages; callable from several threads, never fails.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void report(std::string_view message) = 0;
  /// Shots encoded so far of all shots in the run; callable from several threads, never blocks for long.
  virtual void report_shots(std::size_t done, std::size_t total) { (void)done; (void)total; }
  /// The run folder, once the run has created it; at most once per run.
  virtual void report_run_folder(const std::filesystem::path& folder) { (void)folder; }
};

/// A file the run wrote and its status read right after.
struct CapturedFile {
  std::filesystem::path path;  ///< canonical when captured
  FileStatus status;           ///< read without following a final link
};

/// A platform's joined MP4 and its status read right after it was verified.
struct RenderedFile {
  std::filesystem::path path;  ///< canonical when captured
  FileStatus status;           ///< read without following a final link
  /// The platform's MLT project beside it, captured the same way; empty when the
  /// project was left out.
  std::optional<CapturedFile> project;
};

/// A finished run.
struct RunOutcome {
  std::filesystem::path run_folder;
  std::vector<RenderedFile> rendered_files;  ///< five, in platform order
  std::string review_page;                   ///< the exact bytes of Review.html
};

}  // namespace kadrel
