#pragma once
// Helpers for the tests: temporary folders, small generated media, fake tools.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kadrel::testing {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

/// An environment variable set (or, with nullptr, unset) for this process and the
/// programs it starts, until the object goes.
class EnvironmentSetting {
 public:
  EnvironmentSetting(const char* name, const char* value);
  ~EnvironmentSetting();
  EnvironmentSetting(const EnvironmentSetting&) = delete;
  EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

 private:
  std::string name_;
  bool was_set_ = false;
  std::string old_;
};

/// The system's temporary folder (TMPDIR) pointed at `folder` for this process and
/// the programs it starts, until the object goes.
class TemporaryFolderSetting {
 public:
  explicit TemporaryFolderSetting(const std::filesystem::path& folder) : setting_("TMPDIR", folder.c_str()) {}

 private:
  EnvironmentSetting setting_;
};

/// Runs a program (no shell) and returns its exit status; output goes to the test log.
int run_program(const std::vector<std::string>& argv);

/// Runs the installed ffmpeg (found like the program finds it) with -nostdin -y
/// -v error and the arguments; false, with a line on standard error, when it fails.
bool run_ffmpeg(const std::vector<std::string>& arguments);

/// run_ffmpeg that fails the test when it fails.
void ffmpeg_generate(const std::vector<std::string>& arguments);

/// The ffmpeg inputs and options, without the output, of a short test video made
/// from lavfi sources: the colours, `seconds_each` seconds each, joined with hard
/// cuts, WxH, with a sine tone unless `audio` is false.
std::vector<std::string> video_arguments(const std::vector<std::string>& colours, double seconds_each,
                                         int width = 160, int height = 90, bool audio = true, int fps = 30);

/// That video made into `out`; fails the test when ffmpeg fails.
void make_video(const std::filesystem::path& out, const std::vector<std::string>& colours,
                double seconds_each, int width = 160, int height = 90, bool audio = true, int fps = 30);

/// Writes an executable shell script `folder/name` with the given body (after "#!/bin/sh").
std::filesystem::path write_script(const std::filesystem::path& folder, std::string_view name,
                                   std::string_view body);

/// Writes the bytes to the file, creating or truncating it; false when it cannot.
bool write_text(const std::filesystem::path& path, std::string_view text);

/// The whole file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

/// The repository's top folder (from KADREL_SOURCE_DIR, set by CTest).
std::filesystem::path source_dir();

/// Returns once every file was last changed long enough ago for the cache of
/// finished work to keep what is made of it (SETTLING_SECONDS).
void wait_until_settled(const std::vector<std::filesystem::path>& files);


}  // namespace kadrel::testing
