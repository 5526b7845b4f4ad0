#include "media/allocation.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>

namespace kadrel {
namespace {

constexpr double SECONDS_PER_INITIAL_SLOT = 5.0;
constexpr double SLOT_TOLERANCE = 1e-9;

struct Segment {
  std::uint64_t clip = 0;
  double start = 0;
  double length = 0;
  std::uint64_t slots = 0;

  bool can_take_slot() const {
    return length + SLOT_TOLERANCE >= static_cast<double>(slots + 1) * SHORTEST_SHOT_SECONDS;
  }
  double per_slot() const { return length / static_cast<double>(slots); }
};

std::vector<Segment> scene_segments(std::span<const MediaInfo> footage) {
  std::vector<Segment> segments;
  for (std::size_t clip = 0; clip < footage.size(); ++clip) {
    const std::vector<double>& b = footage[clip].boundaries;
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
      const double length = b[i + 1] - b[i];
      segments.push_back({clip, b[i], length,
                          static_cast<std::uint64_t>(std::ceil(length / SECONDS_PER_INITIAL_SLOT))});
    }
  }
  return segments;
}

void grow_slots(std::vector<Segment>& segments, std::uint64_t target_count) {
  const std::uint64_t target = std::min(target_count, POOL_LIMIT);
  std::uint64_t total = 0;
  for (const Segment& s : segments) total += s.slots;
  while (total < target) {
    Segment* best = nullptr;
    for (Segment& s : segments) {
      if (!s.can_take_slot()) continue;
      // Total order keeps the comparison defined for every value; >= hands ties to the later segment.
      if (best == nullptr || std::strong_order(s.per_slot(), best->per_slot()) >= 0) best = &s;
    }
    if (best == nullptr) return;
    ++best->slots;
    ++total;
  }
}

}  // namespace

std::vector<std::uint64_t> pool_shares(std::span<const std::uint64_t> candidate_counts) {
  std::vector<std::uint64_t> shares(candidate_counts.size(), 1);
  if (candidate_counts.size() >= POOL_LIMIT) return shares;
  std::uint64_t placed = candidate_counts.size();
  while (placed < POOL_LIMIT) {
    std::size_t chosen = candidate_counts.size();
    std::uint64_t chosen_key = 0;
    for (std::size_t clip = 0; clip < candidate_counts.size(); ++clip) {
      if (shares[clip] >= candidate_counts[clip]) continue;
      const std::uint64_t key = candidate_counts[clip] * POOL_LIMIT / shares[clip];
      if (chosen == candidate_counts.size() || key >= chosen_key) {
        chosen = clip;
        chosen_key = key;
      }
    }
    if (chosen == candidate_counts.size()) break;
    ++shares[chosen];
    ++placed;
  }
  return shares;
}

std::vector<Shot> allocate_shots(std::span<const MediaInfo> footage, std::uint64_t target_count) {
  std::vector<Segment> segments = scene_segments(footage);
  grow_slots(segments, target_count);

  std::vector<std::vector<Shot>> candidates(footage.size());
  for (const Segment& s : segments) {
    if (s.slots == 0) continue;
    const double slot = std::max(s.length / static_cast<double>(s.slots), SHORTEST_SHOT_SECONDS);
    for (std::uint64_t i = 0; i < s.slots; ++i)
      candidates[s.clip].push_back({s.clip, s.start + slot * static_cast<double>(i), slot});
  }

  std::vector<std::uint64_t> counts;
  for (const auto& list : candidates) counts.push_back(list.size());
  const std::vector<std::uint64_t> shares = pool_shares(counts);

  std::vector<Shot> pool;
  for (std::size_t clip = 0; clip < candidates.size(); ++clip) {
    const std::vector<Shot>& list = candidates[clip];
    if (list.empty()) continue;  // only a clip without boundaries has none
    const std::uint64_t share = shares[clip];
    const std::uint64_t last = list.size() - 1;
    const std::uint64_t step = std::max<std::uint64_t>(share - 1, 1);
    for (std::uint64_t k = 0; k < share; ++k) pool.push_back(list[k * last / step]);
  }
  return pool;
}

}  // namespace kadrel
