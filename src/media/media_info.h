#pragma once
// The measured facts of one input and the unit of every cut.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace kadrel {

/// One analysed input, immutable once built.
struct MediaInfo {
  std::filesystem::path path;     ///< canonical path of the input
  std::vector<double> boundaries; ///< strictly increasing, 0.0 first, duration last
  double duration = 0;            ///< seconds, 0.4 to 86400
  bool has_audio = false;
};

/// A stretch of one footage clip: the unit of the shot pool, the plans and the rendering.
struct Shot {
  std::uint64_t clip = 0;  ///< 0-based index into the run's footage list
  double in_point = 0;     ///< seconds into the clip
  double duration = 0;     ///< seconds
  bool operator==(const Shot&) const = default;
};

}  // namespace kadrel
