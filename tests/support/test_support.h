#pragma once
// Helpers for the tests: temporary folders, small generated media, fake tools.
#include <filesystem>
#include <optional>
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

/// One environment variable set to `value` (removed, for nullopt) for this
/// process and the programs it starts, until the object goes.
class EnvironmentSetting {
 public:
  EnvironmentSetting(std::string name, const std::optional<std::string>& value);
  /// The same with a C string, null for removed.
  EnvironmentSetting(const char* name, const char* value)
      : EnvironmentSetting(std::string(name), value != nullptr ? std::optional<std::string>(value) : std::nullopt) {}
  ~EnvironmentSetting();
  EnvironmentSetting(const EnvironmentSetting&) = delete;
  EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

/// The system's temporary folder (TMPDIR) pointed at `folder` for this process and
/// the programs it starts, until the object goes.
class TemporaryFolderSetting : public EnvironmentSetting {
 public:
  explicit TemporaryFolderSetting(const std::filesystem::path& folder) : EnvironmentSetting("TMPDIR", folder.string()) {}
};

/// The whole process in the named locale (setlocale LC_ALL, as GTK does from the
/// environment when it starts) until the object goes; applied() is false when the
/// system has no such locale.
class LocaleSetting {
 public:
  explicit LocaleSetting(const char* name);
  ~LocaleSetting();
  LocaleSetting(const LocaleSetting&) = delete;
  LocaleSetting& operator=(const LocaleSetting&) = delete;
  bool applied() const { return applied_; }

 private:
  std::string old_;
  bool applied_ = false;
};

/// A locale that writes a decimal comma; scripts/setup.sh makes it.
inline constexpr const char* DECIMAL_COMMA_LOCALE = "de_DE.UTF-8";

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
