#pragma once
// The scene pass that finds an input's shot boundaries, with a fine detector
// profile for the style reference and a coarse one for footage, and the two
// read-outs of the reference's pacing for the project summary.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/tool_runner.h"

namespace kadrel {

/// Minimum gap between accepted boundaries: 0.06 s and 0.4 s less one nanosecond,
/// so that a gap of exactly 0.06 s (reference) or 0.4 s (footage) passes.
inline constexpr double REFERENCE_MINIMUM_GAP = 0.059999999;
inline constexpr double FOOTAGE_MINIMUM_GAP = 0.399999999;
/// Footage is analysed for at most its first 120 seconds.
inline constexpr double FOOTAGE_SCAN_LIMIT_SECONDS = 120.0;

/// The seconds given to ffmpeg's -t: the whole duration for the reference,
/// at most FOOTAGE_SCAN_LIMIT_SECONDS for footage.
double scene_span(double duration, bool is_reference);

/// The detector's video filter chain F (without the metadata printer).
std::string scene_filter_chain(double duration, bool is_reference);

/// The times after "pts_time:" on each line of the scene pass's standard output
/// (lossy UTF-8, "\r\n" tolerated, Unicode white space trimmed), in printed order;
/// a line followed by a loudness reading (is_loudness_line) is that reading's, not
/// a cut's. Returns the float parse message for the first unreadable time.
std::expected<std::vector<double>, std::string> read_scene_times(std::string_view output);

/// [0, accepted candidates..., duration]: a candidate is kept when it lies at
/// least `minimum_gap` after the last kept one and before the full duration.
std::vector<double> boundaries_from_times(std::span<const double> times, double duration, double minimum_gap);

/// What one scan of an input finds.
struct SceneScan {
  std::vector<double> boundaries;  ///< strictly increasing, 0.0 first, the duration last
  std::optional<double> loudness;  ///< the sound's integrated loudness in LUFS; none when no sound was scanned
};

/// The scene pass's arguments after ffmpeg_command's own: stream `video_stream` (its
/// index among all the file's streams) through the detector for the profile's span.
/// With `audio_stream` (an index too; -1 for none) the same decode also measures that
/// sound's loudness over the same span (loudness_meter), mixed to stereo as the shots
/// mix it, in one filter graph whose printers share standard output. Pure.
std::vector<std::string> scene_scan_arguments(const std::filesystem::path& canonical_path, double duration,
                                              bool is_reference, int video_stream = 0, int audio_stream = -1);

/// Runs the scene pass (scene_scan_arguments) once and reads its boundaries and,
/// with a sound stream, its loudness (SILENCE_LUFS when the sound held nothing to
/// measure). The tool runner's messages or the float parse message on failure (no
/// partial result).
std::expected<SceneScan, std::string> scan_scenes(const ToolRunner& tools, const std::filesystem::path& canonical_path,
                                                  double duration, bool is_reference, int video_stream = 0,
                                                  int audio_stream = -1);

/// Runs one ffmpeg scene pass over stream `video_stream` (its index among all the
/// file's streams) of the canonical path and returns the strictly increasing
/// boundaries from 0.0 to `duration`; the tool runner's messages or the float parse
/// message on failure (no partial result).
std::expected<std::vector<double>, std::string> detect_scene_boundaries(const ToolRunner& tools,
                                                                        const std::filesystem::path& canonical_path,
                                                                        double duration, bool is_reference,
                                                                        int video_stream = 0);

/// The reference's three-line statistics text (no final line feed): length, cuts,
/// cuts per minute; mean, median and range of shot lengths; opening and closing shot.
std::string reference_summary(std::span<const double> boundaries, double duration);

/// Up to six times inside the reference: 0.15, 0.5 and 0.85 of a single shot of at
/// least 3 s, otherwise the midpoints of up to six shots spread evenly, first and last included.
std::vector<double> selected_reference_times(std::span<const double> boundaries, double duration);

}  // namespace kadrel
