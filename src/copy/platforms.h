#pragma once
// The five target platforms, in the fixed order every per-platform list follows.
#include <array>
#include <cstdint>
#include <string_view>

namespace kadrel {

/// One platform's editorial voice, canvas and pacing numbers.
struct Platform {
  std::string_view name;            ///< display name, folder name and plan key
  std::string_view format;          ///< the draft's edit notes
  std::string_view hook;            ///< opening line of script and post
  std::string_view call_to_action;  ///< closing line of script and post
  std::uint32_t width;
  std::uint32_t height;
  double target_seconds;  ///< longest draft
  double pace;            ///< factor on the reference's shot lengths, at least 0.1
  double in_point_bias;   ///< 0 takes the start of a pool slot, 1 its end
  std::uint64_t rotation; ///< where the default pool order starts
};

inline constexpr std::array<Platform, 5> PLATFORMS{{
    {"Instagram", "Reels \u00b7 visual payoff first, then a saveable detail and loop back",
     "Start with the reveal.", "Save this for later.", 1080, 1920, 22.0, 0.87, 0.35, 1},
    {"TikTok", "Fast discovery \u00b7 surprise, demo, question", "What did you notice first?",
     "Tell me in the comments.", 1080, 1920, 16.0, 0.63, 0.70, 2},
    {"Facebook", "Community story \u00b7 context, people, outcome", "Here\u2019s how it started.",
     "Share this with someone who would try it.", 1080, 1350, 35.0, 1.18, 0.0, 0},
    {"YouTube", "Landscape explainer \u00b7 promise, steps, result",
     "Here\u2019s the process from start to finish.", "Which step should we cover next?", 1920, 1080,
     55.0, 1.55, 0.17, 0},
    {"X", "Short proof \u00b7 one claim with direct visual evidence", "See the result in seconds.",
     "What would you change?", 1280, 720, 12.0, 0.72, 0.94, 3},
}};

/// The platform of that exact (case-sensitive) name, or nullptr.
constexpr const Platform* find_platform(std::string_view name) {
  for (const Platform& p : PLATFORMS)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace kadrel
