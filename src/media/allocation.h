#pragma once
// The shared shot pool: footage scenes divided into slots and shared among clips.
#include <cstdint>
#include <span>
#include <vector>

#include "media/media_info.h"

namespace kadrel {

/// Most shots in the pool, and most slots asked for by the reference.
inline constexpr std::uint64_t POOL_LIMIT = 24;

/// The pool of at most 24 shots for the footage (1 to 24 clips, in the user's order)
/// and the reference's shot count: grouped by clip in footage order, each clip's
/// shots in time order. Pure; never fails.
std::vector<Shot> allocate_shots(std::span<const MediaInfo> footage, std::uint64_t target_count);

/// How many of each clip's candidates go into the pool, given each clip's candidate
/// count: one each, then one place at a time to the clip with the largest
/// candidates × 24 / share until the shares add up to 24 or no clip can take more.
std::vector<std::uint64_t> pool_shares(std::span<const std::uint64_t> candidate_counts);

}  // namespace kadrel
