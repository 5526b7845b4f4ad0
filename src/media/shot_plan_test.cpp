#include "media/shot_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "media_support.h"

namespace kadrel {
namespace {

MediaInfo reference_with(std::vector<double> boundaries) {
  return testing::media_with_cuts("/reference.mp4", std::move(boundaries));
}

std::vector<Shot> pool_of(int count, double length, std::uint64_t clip = 0) {
  std::vector<Shot> pool;
  for (int i = 0; i < count; ++i) pool.push_back({clip, length * i, length});
  return pool;
}

const Platform& platform(std::string_view name) { return *find_platform(name); }

void expect_plan(const std::vector<Shot>& actual, const std::vector<Shot>& expected, const std::string& row) {
  ASSERT_EQ(actual.size(), expected.size()) << row;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].clip, expected[i].clip) << row << " shot " << i;
    EXPECT_NEAR(actual[i].in_point, expected[i].in_point, 1e-9) << row << " shot " << i;
    EXPECT_NEAR(actual[i].duration, expected[i].duration, 1e-9) << row << " shot " << i;
  }
}

double total(const std::vector<Shot>& plan) {
  double sum = 0;
  for (const Shot& s : plan) sum += s.duration;
  return sum;
}

TEST(ShotPlanTest, OrderTable) {
  struct Row {
    std::uint64_t rotation;
    std::size_t pool_size;
    std::vector<std::uint64_t> preferred;
    std::vector<std::uint64_t> expected;
  };
  const std::vector<Row> rows = {
      {0, 8, {5, 5, 1, 99}, {5, 1}},
      {3, 8, {99, 8}, {}},
      {2, 0, {}, {}},
      {2, 3, {}, {2, 0, 1}},
      {1, 5, {}, {1, 2, 3, 4, 0}},
      {3, 2, {}, {1, 0}},
      {0, 4, {}, {0, 1, 2, 3}},
      {2, 4, {3, 0}, {3, 0}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(plan_order(rows[i].rotation, rows[i].pool_size, rows[i].preferred), rows[i].expected) << "row " << i;
}

TEST(ShotPlanTest, EachPlatformStartsAtItsRotation) {
  const std::vector<Shot> pool = pool_of(5, 4);
  const MediaInfo reference = reference_with({0, 1, 2, 3, 4, 5, 6});
  const std::uint64_t first_slot[] = {1, 2, 0, 0, 3};  // Instagram, TikTok, Facebook, YouTube, X
  for (std::size_t i = 0; i < PLATFORMS.size(); ++i) {
    const std::vector<Shot> plan = plan_platform_shots(PLATFORMS[i], reference, pool, {});
    ASSERT_FALSE(plan.empty()) << PLATFORMS[i].name;
    const Shot& slot = pool[first_slot[i]];
    EXPECT_GE(plan[0].in_point, slot.in_point) << PLATFORMS[i].name;
    EXPECT_LE(plan[0].in_point + plan[0].duration, slot.in_point + slot.duration + 1e-9) << PLATFORMS[i].name;
  }
}

TEST(ShotPlanTest, PlansFollowTheReferencePacingWithinTheBudget) {
  struct Row {
    const char* name;
    const Platform* platform;
    MediaInfo reference;
    std::vector<Shot> pool;
    std::vector<std::uint64_t> preferred;
    std::vector<Shot> expected;
  };
  const std::vector<Row> rows = {
      // Budget min(16, 10 × 0.63 + 1) = 7.3; order [2, 0, 1].
      {"TikTok over three 4 s shots", &platform("TikTok"), reference_with({0, 4, 10}), pool_of(3, 4), {},
       {{0, 9.036, 2.52}, {0, 1.036, 2.52}, {0, 5.218, 2.26}}},
      // Cycle length 1: both shots imitate the one 2 s shot (1.44 s); the budget 2.44 cuts the second.
      {"X with a one-shot reference", &platform("X"), reference_with({0, 2}), pool_of(8, 4), {},
       {{0, 12 + 0.94 * 2.56, 1.44}, {0, 16 + 0.94 * 3, 1.0}}},
      // Preferred order [5, 1]: bias 0 takes the start of each slot.
      {"Facebook with a preferred order", &platform("Facebook"), reference_with({0, 1, 2, 3, 4, 5, 6}),
       pool_of(8, 4), {5, 5, 1, 99}, {{0, 20, 1.18}, {0, 4, 1.18}}},
      {"nothing valid in the preferred order", &platform("Facebook"), reference_with({0, 3}), pool_of(8, 4),
       {8, 9}, {}},
      {"empty pool", &platform("YouTube"), reference_with({0, 3}), {}, {}, {}},
      // Two 1 s slots: each shot is 0.63 / 0.78 of its slot, far short of the 7.3 s budget.
      {"pool used up before the budget", &platform("TikTok"), reference_with({0, 4, 10}), pool_of(2, 1), {},
       {{0, 0.7 * (1 - 0.63 / 0.78), 0.63 / 0.78}, {0, 1 + 0.7 * (1 - 0.63 / 0.78), 0.63 / 0.78}}},
      // A 0.2 s reference shot is lifted to 0.4 s.
      {"short reference shots become 0.4 s", &platform("Facebook"), reference_with({0, 0.2, 0.4}),
       pool_of(3, 4), {}, {{0, 0, 0.4}, {0, 4, 0.4}, {0, 8, 0.4}}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    expect_plan(plan_platform_shots(*row.platform, row.reference, row.pool, row.preferred), row.expected,
                "row " + std::to_string(i) + " (" + row.name + ")");
  }
}

TEST(ShotPlanTest, LongestShotBoundsAndBudget) {
  // Long reference shots and long pool slots: only the platform's longest shot limits.
  const MediaInfo reference = reference_with({0, 20, 40, 60, 80});
  const std::vector<Shot> pool = pool_of(24, 10);
  struct Row {
    const char* name;
    double longest;
  };
  const Row rows[] = {{"YouTube", 6.2}, {"TikTok", 2.52}, {"Instagram", 3.48}, {"Facebook", 4.72}, {"X", 2.88}};
  for (const Row& row : rows) {
    const Platform& p = platform(row.name);
    const std::vector<Shot> plan = plan_platform_shots(p, reference, pool, {});
    ASSERT_FALSE(plan.empty()) << row.name;
    EXPECT_NEAR(plan[0].duration, row.longest, 1e-12) << row.name;
    for (const Shot& s : plan) {
      EXPECT_LE(s.duration, row.longest + 1e-12) << row.name;
      EXPECT_GE(s.duration, 0.4) << row.name;
    }
    // The 80 s reference leaves target_seconds as the budget; less than 0.4 s of it is unused.
    EXPECT_LE(total(plan), p.target_seconds + 1e-9) << row.name;
    EXPECT_GT(total(plan), p.target_seconds - 0.4) << row.name;
    EXPECT_LE(plan.size(), pool.size()) << row.name;
  }
}

TEST(ShotPlanTest, EveryShotLiesInsideItsPoolShot) {
  const MediaInfo reference = reference_with({0, 0.3, 1.1, 2.9, 3.5, 7.25, 9});
  const std::vector<Shot> pool = {{0, 0, 0.4}, {0, 0.4, 2.6}, {1, 3, 5}, {1, 8, 0.9}, {2, 1.5, 1.5}};
  for (const Platform& p : PLATFORMS) {
    const std::vector<Shot> plan = plan_platform_shots(p, reference, pool, {});
    const std::vector<std::uint64_t> order = plan_order(p.rotation, pool.size(), {});
    ASSERT_LE(plan.size(), order.size()) << p.name;
    double budget = std::min(p.target_seconds, reference.duration * p.pace + 1.0);
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const Shot& slot = pool[order[i]];
      EXPECT_EQ(plan[i].clip, slot.clip) << p.name << " shot " << i;
      EXPECT_GE(plan[i].in_point, slot.in_point - 1e-12) << p.name << " shot " << i;
      EXPECT_LE(plan[i].in_point + plan[i].duration, slot.in_point + slot.duration + 1e-12) << p.name << " " << i;
      EXPECT_GE(plan[i].duration, 0.4) << p.name << " shot " << i;
    }
    EXPECT_LE(total(plan), budget + 1e-9) << p.name;
  }
}

}  // namespace
}  // namespace kadrel
