#pragma once
// The editable project beside each draft: an MLT XML timeline of the platform's
// plan on the original footage, which Shotcut opens as a project and melt renders.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "copy/platforms.h"
#include "media/media_info.h"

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

/// The MLT XML document of one platform's plan: a profile of the platform's canvas
/// (30 fps, square pixels, progressive), one avformat producer per footage clip the
/// plan uses (in footage order, by its canonical path, reading the video and audio
/// streams the probe chose, or no audio where it found none, and weaving interlaced
/// fields into frames as the draft does), and one playlist holding each
/// shot in plan order from its in-point for its frame count on the 30 fps draft
/// timeline, over a black background track of the same length, inside a tractor that
/// Shotcut opens as its timeline. Every shot's `clip`
/// must index `footage`. Pure. The first used clip path XML cannot hold, on failure.
std::expected<std::string, std::filesystem::path> mlt_project_text(const Platform& platform,
                                                                   std::span<const MediaInfo> footage,
                                                                   std::span<const Shot> plan);

/// Writes `<folder>/<platform name>.mlt` as a new file (never over an existing one).
/// When a used clip's path cannot be held in XML it writes no project, says so in one
/// line written at once to `notice_fd` (standard error unless a test says otherwise),
/// and succeeds. The system's error text when the file cannot be created or written.
std::expected<void, std::string> write_mlt_project(const std::filesystem::path& folder, const Platform& platform,
                                                   std::span<const MediaInfo> footage, std::span<const Shot> plan,
                                                   int notice_fd = 2);

}  // namespace kadrel
