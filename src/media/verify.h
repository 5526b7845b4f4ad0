#pragma once
// The render check: a joined draft is decoded end to end by ffprobe and must
// hold H.264 video and AAC audio of the planned size, frame count and length.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "media/tool_runner.h"

namespace kadrel {

/// Not prefixed with the path: ffprobe failed or wrote anything on standard error.
inline constexpr const char* CANNOT_DECODE = "Cannot decode {}";
/// The following are returned after the path and ": ".
inline constexpr const char* MISSING_STREAMS = "Missing streams";
inline constexpr const char* MISSING_H264_VIDEO = "Missing playable H.264 video";
inline constexpr const char* MISSING_AAC_AUDIO = "Missing playable AAC audio";
inline constexpr const char* EXPECTED_SIZE = "Expected {} x {} video";
inline constexpr const char* EXPECTED_FRAMES = "Expected {} video frames, got {}";
inline constexpr const char* MISSING_RENDER_DURATION = "Missing duration";
inline constexpr const char* EXPECTED_SECONDS = "Expected {}s, got {}s";

/// Tolerance for the video stream's duration against the counted frames, in seconds.
inline constexpr double VIDEO_DURATION_TOLERANCE = 0.001;
/// Audio and container: the same plus one 1024-sample AAC frame at 48 kHz.
inline constexpr double AUDIO_DURATION_TOLERANCE = 0.001 + 1024.0 / 48000.0;

/// The planned frame count on the 30 fps grid: round(seconds × 30 + 1e-9), halves away from zero.
std::uint64_t expected_frame_count(double expected_seconds);

/// Checks ffprobe's "-count_frames" JSON against the plan, in the fixed order:
/// streams, H.264 video, AAC audio, size, frame count, then the video, audio and
/// format durations. Returns the JSON reader's message unprefixed, else "{path}: {M}".
std::expected<void, std::string> check_render_probe(std::string_view output, const std::filesystem::path& mp4,
                                                    std::uint32_t width, std::uint32_t height,
                                                    double expected_seconds);

/// Runs the counting ffprobe on the joined MP4 (through start_and_wait, since any
/// standard error output counts as failure) and checks its report. Returns the
/// tool runner's or the system's text, "Cannot decode {path}", or check_render_probe's messages.
std::expected<void, std::string> verify_render(const ToolRunner& tools, const std::filesystem::path& mp4,
                                               std::uint32_t width, std::uint32_t height, double expected_seconds);

}  // namespace kadrel
