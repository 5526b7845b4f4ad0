#pragma once
// The editable project beside each draft: an MLT XML timeline of the platform's
// plan on the original footage, which Shotcut opens as a project and melt renders.
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "copy/platforms.h"
#include "media/media_info.h"
#include "media/tone_map.h"
#include "media/tool_runner.h"

namespace kadrel {

/// What follows "<platform name>.mlt" in the line that says a project was left out.
inline constexpr std::string_view MLT_PROJECT_LEFT_OUT = " left out: XML cannot hold the footage path ";

/// The platform's name followed by ".mlt".
std::string mlt_project_file_name(const Platform& platform);

/// True when the bytes are UTF-8 and every character is one XML 1.0 documents may hold
/// (no control characters besides tab, line feed and carriage return; no U+FFFE or U+FFFF).
bool xml_can_hold(std::string_view text);

/// The text for element content or a quoted attribute: & < > " ' as entities, tab,
/// line feed and carriage return as character references so no parser folds them.
/// Expects xml_can_hold(text).
std::string xml_escaped(std::string_view text);

/// What a project says of one footage clip beyond its measured facts.
struct ProjectClip {
  std::string hash;            ///< its shotcut:hash; none when empty
  std::string tone_map_table;  ///< an HDR clip's table, relative to the project's folder; none when empty
};

/// Shotcut's hash of a media file, by which it finds the file again after it was moved
/// or renamed: the MD5 in hexadecimal of the whole file, or, for a file of more than
/// 2,000,000 bytes, of its first and last 1,000,000 bytes, as Shotcut computes it.
/// The system's error text when the file cannot be read.
std::expected<std::string, std::string> shotcut_hash(const std::filesystem::path& file);

/// The shotcut_hash of each clip, read once for all the projects of a run. Safe to
/// ask from several threads; a clip that cannot be read is asked again next time.
class ShotcutHashes {
 public:
  std::expected<std::string, std::string> of(const std::filesystem::path& file);

 private:
  std::mutex mutex_;
  std::map<std::filesystem::path, std::string> hashes_;
};

/// The MLT XML document of one platform's plan: a profile of the platform's canvas
/// (30 fps, square pixels, progressive), one avformat producer per footage clip the
/// plan uses (in footage order, by its canonical path, reading the video and audio
/// streams the probe chose, or no audio where it found none, weaving interlaced
/// fields into frames as the draft does, with `clips[i]`'s hash and tone-mapping
/// table for footage[i] when given), and one playlist holding each shot in plan
/// order from its in-point for its frame count on the 30 fps draft timeline, over a
/// black background track of the same length, inside a tractor that Shotcut opens
/// as its timeline, with Shotcut's own mix transition for the shots' track so that
/// any track's sound is heard. With `shot_gains` (one per plan shot, in dB), each shot
/// whose clip has sound carries Shotcut's Gain filter at that level, so the project
/// sounds like the draft. Every shot's `clip` must index `footage`. Pure.
/// The first used clip path XML cannot hold, on failure.
std::expected<std::string, std::filesystem::path> mlt_project_text(const Platform& platform,
                                                                   std::span<const MediaInfo> footage,
                                                                   std::span<const Shot> plan,
                                                                   std::span<const ProjectClip> clips = {},
                                                                   std::span<const double> shot_gains = {});

/// What the projects of one run share: the run's tone-mapping tables, which also bake
/// the projects' own, and the tools they bake with (without them a project's HDR clips
/// go as they are), and the clips' hashes (each project reads its own without them).
struct ProjectRunParts {
  ToneMapLuts* tables = nullptr;
  const ToolRunner* tools = nullptr;
  ShotcutHashes* hashes = nullptr;
};

/// Writes `<folder>/<platform name>.mlt` as a new file (never over an existing one),
/// each used clip with its shotcut_hash and each HDR one with its table from
/// `parts`, each shot with its gain from `shot_gains` where given. When a used clip's
/// path cannot be held in XML it writes no project,
/// says so in one line written at once to `notice_fd` (standard error unless a test
/// says otherwise), and succeeds. The system's error text when a clip cannot be read
/// or the file cannot be created or written; a tool's message when a table cannot be baked.
std::expected<void, std::string> write_mlt_project(const std::filesystem::path& folder, const Platform& platform,
                                                   std::span<const MediaInfo> footage, std::span<const Shot> plan,
                                                   ProjectRunParts parts = {}, int notice_fd = 2,
                                                   std::span<const double> shot_gains = {});

}  // namespace kadrel
