#pragma once
// The measured facts of one input and the unit of every cut.
#include <cstdint>
#include <filesystem>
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

/// One analysed input, immutable once built.
struct MediaInfo {
  std::filesystem::path path;     ///< canonical path of the input
  std::vector<double> boundaries; ///< strictly increasing, 0.0 first, duration last
  double duration = 0;            ///< seconds, 0.4 to 86400
  bool has_audio = false;
  ColourTags colour;              ///< of the first video stream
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

}  // namespace kadrel
