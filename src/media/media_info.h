#pragma once
// The measured facts of one input and the unit of every cut.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kadrel {

/// How a clip's video stream says its pixels are to be read, in ffprobe's own names
/// ("tv", "bt709", "smpte2084", "arib-std-b67", ...); empty where the stream is silent.
struct ColourTags {
  std::string range;      ///< color_range
  std::string matrix;     ///< color_space
  std::string transfer;   ///< color_transfer
  std::string primaries;  ///< color_primaries
  bool operator==(const ColourTags&) const = default;
};

/// How a clip's video stream stores its picture, in ffprobe's own names; empty where
/// the stream is silent.
struct PictureLayout {
  std::string pixel_format;  ///< pix_fmt: "yuv420p", "rgb24", "yuva444p12le", ...
  std::string field_order;   ///< "progressive", "tt", "bb", "tb", "bt" or "unknown"
  bool operator==(const PictureLayout&) const = default;
};

/// One analysed input, immutable once built.
struct MediaInfo {
  std::filesystem::path path;     ///< canonical path of the input
  std::vector<double> boundaries; ///< strictly increasing, 0.0 first, duration last
  double duration = 0;            ///< seconds, 0.4 to 86400
  bool has_audio = false;         ///< a sound a player would play (audio_stream) is there
  ColourTags colour;              ///< of the video stream
  /// The streams every cut reads, as indexes among all the file's streams (ffprobe's
  /// "index", ffmpeg's "0:N", MLT's video_index and audio_index): the first picture
  /// that is not an attached cover, and the sound a player would play. The defaults
  /// are the usual layout, a picture and then its sound.
  int video_stream = 0;
  int audio_stream = 1;  ///< read only when has_audio
  PictureLayout picture;  ///< of the video stream
  /// The sound's integrated loudness in LUFS (ITU-R BS.1770, as FFmpeg's ebur128
  /// gives it, SILENCE_LUFS for silence) over the span the scene scan reads, after
  /// the same mix to stereo the shots make; none without sound, and for the
  /// reference, whose sound no draft uses.
  std::optional<double> loudness;
};

/// The shortest shot of a draft, in seconds: no footage clip is shorter, no slot
/// of the shot pool and no planned shot either.
inline constexpr double SHORTEST_SHOT_SECONDS = 0.4;

/// A stretch of one footage clip: the unit of the shot pool, the plans and the rendering.
struct Shot {
  std::uint64_t clip = 0;  ///< 0-based index into the run's footage list
  double in_point = 0;     ///< seconds into the clip
  double duration = 0;     ///< seconds
  bool operator==(const Shot&) const = default;
};

/// How long a draft of these shots lasts: their durations added in plan order from
/// zero, the same sum the renderer's last end frame uses.
inline double plan_seconds(std::span<const Shot> plan) {
  double seconds = 0.0;
  for (const Shot& shot : plan) seconds += shot.duration;
  return seconds;
}

}  // namespace kadrel
