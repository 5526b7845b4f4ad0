#pragma once
// One platform's cut laid out from the shared pool, following the reference's pacing.
#include <cstdint>
#include <span>
#include <vector>

#include "copy/platforms.h"
#include "media/media_info.h"

namespace kadrel {

/// The pool positions a plan walks: `preferred_order` without invalid positions and
/// repeats when it is not empty, otherwise every pool shot once from `rotation` on.
std::vector<std::uint64_t> plan_order(std::uint64_t rotation, std::size_t pool_size,
                                      std::span<const std::uint64_t> preferred_order);

/// The platform's shots in timeline order: the reference's shot lengths scaled by
/// `pace` and cycled, each bounded by SHORTEST_SHOT_SECONDS, 4 × `pace` and its pool
/// shot, placed in the pool slot by `in_point_bias`, until the budget (the smaller of
/// `target_seconds` and reference duration × `pace` + 1) has less than
/// SHORTEST_SHOT_SECONDS left. Pure; never fails.
/// An empty order, or a reference without a shot, gives an empty plan.
std::vector<Shot> plan_platform_shots(const Platform& platform, const MediaInfo& reference,
                                      std::span<const Shot> pool,
                                      std::span<const std::uint64_t> preferred_order);

}  // namespace kadrel
