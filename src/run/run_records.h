#pragma once
// The run's own records in the run folder: the project summary, the guide
// steps, the phase timings and the completion marker.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "copy/draft_copy.h"
#include "guide/guide_media.h"
#include "media/media_info.h"

namespace kadrel {

inline constexpr std::string_view PROJECT_FILE = "Project.md";
inline constexpr std::string_view GUIDE_FILE = "Guide.json";
inline constexpr std::string_view TIMING_FILE = "Timing.json";
inline constexpr std::string_view READY_FILE = "Ready.txt";

/// The completion marker's exact 64 bytes, without a line feed.
inline constexpr std::string_view READY_TEXT = "Five drafts rendered. Review before posting. No files published.";

/// The text of Project.md: the brief as given, the reference's pacing, its
/// boundaries, the footage as numbered canonical paths, the CapCut guide, the
/// Premiere Pro guide and the Shotcut guide. Pure.
std::string project_summary_text(std::string_view brief, const MediaInfo& reference,
                                 std::span<const MediaInfo> footage, std::string_view guide,
                                 std::string_view premiere, std::string_view shotcut);

/// Writes Project.md (created or truncated) with the Premiere Pro and the Shotcut
/// guides of the brief; the system's error text on failure.
std::expected<void, std::string> write_project_summary(const std::filesystem::path& run_folder,
                                                       std::string_view brief, const MediaInfo& reference,
                                                       std::span<const MediaInfo> footage,
                                                       std::string_view guide);

/// Writes Guide.json: the steps of the guides with lessons (steps_of_all_guides:
/// CapCut's, then Shotcut's, each naming its editor) as pretty JSON; the system's
/// error text on failure.
std::expected<void, std::string> write_guide_file(const std::filesystem::path& run_folder,
                                                  std::span<const EditorSteps> guides);

/// The timing object {planning, render_ms, scan_ms, total_ms}, measured now in
/// whole milliseconds (truncated); planning is the plan's planning_metrics.
/// Also writes "Elapsed <total_ms> ms" and a line feed to standard error in one write.
nlohmann::json assemble_timing(std::chrono::steady_clock::time_point start, std::uint64_t scan_ms,
                               std::chrono::steady_clock::time_point render_start, const DraftPlan& plan);

/// Writes Timing.json as pretty JSON; the system's error text on failure.
std::expected<void, std::string> write_timing_file(const std::filesystem::path& run_folder,
                                                   const nlohmann::json& timing);

/// Writes Ready.txt, the last file of a completed run; the system's error text on failure.
std::expected<void, std::string> write_ready_marker(const std::filesystem::path& run_folder);

}  // namespace kadrel
