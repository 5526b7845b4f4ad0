#include "media/shot_plan.h"

#include <algorithm>

namespace kadrel {
namespace {

// pace × N / (pace + 0.15) keeps every shot a little shorter than its pool slot.
constexpr double SLOT_MARGIN = 0.15;
constexpr double LONGEST_SHOT_PER_PACE = 4.0;
constexpr double BUDGET_ALLOWANCE = 1.0;

}  // namespace

std::vector<std::uint64_t> plan_order(std::uint64_t rotation, std::size_t pool_size,
                                      std::span<const std::uint64_t> preferred_order) {
  std::vector<std::uint64_t> order;
  if (!preferred_order.empty()) {
    for (std::uint64_t p : preferred_order) {
      if (p >= pool_size || std::ranges::find(order, p) != order.end()) continue;
      order.push_back(p);
    }
    return order;
  }
  for (std::uint64_t k = 0; k < pool_size; ++k) order.push_back((rotation + k) % pool_size);
  return order;
}

std::vector<Shot> plan_platform_shots(const Platform& platform, const MediaInfo& reference,
                                      std::span<const Shot> pool,
                                      std::span<const std::uint64_t> preferred_order) {
  const std::vector<std::uint64_t> order = plan_order(platform.rotation, pool.size(), preferred_order);
  const std::vector<double>& b = reference.boundaries;
  if (order.empty() || b.size() < 2) return {};

  const std::uint64_t reference_shots = b.size() - 1;
  const std::uint64_t cycle = std::min<std::uint64_t>(reference_shots, order.size());
  const std::uint64_t step = std::max<std::uint64_t>(cycle - 1, 1);
  const double pace = platform.pace;
  double budget = std::min(platform.target_seconds, reference.duration * pace + BUDGET_ALLOWANCE);
  const double longest = LONGEST_SHOT_PER_PACE * pace;

  std::vector<Shot> plan;
  std::uint64_t h = 0;
  for (std::uint64_t p : order) {
    if (budget < SHORTEST_SHOT_SECONDS) break;
    const std::uint64_t r = h * (reference_shots - 1) / step;
    double length = pace * (b[r + 1] - b[r]);
    if (length < SHORTEST_SHOT_SECONDS) length = SHORTEST_SHOT_SECONDS;
    if (length > longest) length = longest;

    const Shot& slot = pool[p];
    const double n = slot.duration;
    const double fitted = std::max(pace * n / (pace + SLOT_MARGIN), SHORTEST_SHOT_SECONDS);
    const double duration = std::min({length, fitted, n, budget});
    plan.push_back({slot.clip, slot.in_point + platform.in_point_bias * (n - duration), duration});

    budget -= duration;
    if (++h == cycle) h = 0;
  }
  return plan;
}

}  // namespace kadrel
