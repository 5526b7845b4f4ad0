#include "media/allocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "media_support.h"

namespace kadrel {
namespace {

MediaInfo clip_with_boundaries(std::vector<double> boundaries) {
  return testing::media_with_cuts("/footage/clip.mp4", std::move(boundaries));
}

// Boundaries 0, 1, …, n: n one-second scenes, one slot and one candidate each.
MediaInfo clip_of_scenes(int n) {
  std::vector<double> b;
  for (int i = 0; i <= n; ++i) b.push_back(i);
  return clip_with_boundaries(b);
}

std::string describe(const std::vector<Shot>& shots) {
  std::string text;
  for (const Shot& s : shots)
    text += "(" + std::to_string(s.clip) + ", " + std::to_string(s.in_point) + ", " +
            std::to_string(s.duration) + ") ";
  return text;
}

void expect_shots(const std::vector<Shot>& actual, const std::vector<Shot>& expected, const std::string& row) {
  ASSERT_EQ(actual.size(), expected.size()) << row << ": " << describe(actual);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].clip, expected[i].clip) << row << " shot " << i;
    EXPECT_NEAR(actual[i].in_point, expected[i].in_point, 1e-12) << row << " shot " << i;
    EXPECT_NEAR(actual[i].duration, expected[i].duration, 1e-12) << row << " shot " << i;
  }
}

std::vector<Shot> evenly(std::uint64_t clip, double start, double length, int count) {
  std::vector<Shot> shots;
  for (int i = 0; i < count; ++i) shots.push_back({clip, start + length * i, length});
  return shots;
}

TEST(AllocationTest, PoolSlotsFollowTheReferenceAndEachClipsCandidates) {
  struct Row {
    const char* name;
    std::vector<MediaInfo> footage;
    std::uint64_t target_count;
    std::vector<Shot> expected;
  };
  std::vector<MediaInfo> twenty_four;
  std::vector<Shot> first_of_each;
  for (std::uint64_t c = 0; c < 24; ++c) {
    twenty_four.push_back(clip_with_boundaries({0, 12}));
    first_of_each.push_back({c, 0, 4});
  }
  std::vector<Shot> ten_and_three = evenly(0, 0, 1, 10);
  for (const Shot& s : evenly(1, 0, 1, 3)) ten_and_three.push_back(s);
  std::vector<Shot> thirty_and_three;
  for (int k = 0; k < 21; ++k) thirty_and_three.push_back({0, static_cast<double>(k * 29 / 20), 1});
  for (const Shot& s : evenly(1, 0, 1, 3)) thirty_and_three.push_back(s);

  const std::vector<Row> rows = {
      {"12 s clip, reference of 8 shots: grows from 3 to 8 slots", {clip_with_boundaries({0, 12})}, 8,
       evenly(0, 0, 1.5, 8)},
      {"12 s clip, reference of 2 shots: no growth", {clip_with_boundaries({0, 12})}, 2, evenly(0, 0, 4, 3)},
      {"0.5 s scene never takes a second slot", {clip_with_boundaries({0, 0.5})}, 8, {{0, 0, 0.5}}},
      {"40-shot reference asks for 24 slots", {clip_with_boundaries({0, 60})}, 40, evenly(0, 0, 2.5, 24)},
      {"24 clips: the first candidate of each", twenty_four, 2, first_of_each},
      {"10 and 3 candidates: all 13", {clip_of_scenes(10), clip_of_scenes(3)}, 0, ten_and_three},
      {"30 and 3 candidates: 21 and 3, spread over clip 0", {clip_of_scenes(30), clip_of_scenes(3)}, 0,
       thirty_and_three},
      // Scenes of 1, 2 and 2 s: the two 2 s scenes tie per slot and the later one grows.
      {"slot growth tie goes to the later segment", {clip_with_boundaries({0, 1, 3, 5})}, 4,
       {{0, 0, 1}, {0, 1, 2}, {0, 3, 1}, {0, 4, 1}}},
      {"growth stops when no scene can take a slot", {clip_with_boundaries({0, 0.5, 1.3})}, 24,
       {{0, 0, 0.5}, {0, 0.5, 0.4}, {0, 0.9, 0.4}}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    expect_shots(allocate_shots(row.footage, row.target_count), row.expected,
                 "row " + std::to_string(i) + " (" + row.name + ")");
  }
}

TEST(AllocationTest, SharesSplitTwentyFourPlacesByCandidateCount) {
  struct Row {
    const char* name;
    std::vector<std::uint64_t> candidates;
    std::vector<std::uint64_t> expected;
  };
  std::vector<std::uint64_t> twenty_three_twos(23, 2);
  std::vector<std::uint64_t> last_gets_one_more(23, 1);
  last_gets_one_more.back() = 2;
  const std::vector<Row> rows = {
      {"10 and 3: every candidate", {10, 3}, {10, 3}},
      {"30 and 3", {30, 3}, {21, 3}},
      {"one clip with 40 candidates", {40}, {24}},
      {"one clip with 1 candidate", {1}, {1}},
      {"equal counts and shares: the second clip first", {13, 13, 1}, {11, 12, 1}},
      {"23 equal clips: the last one gets the 24th place", twenty_three_twos, last_gets_one_more},
      {"24 clips: all stay 1", std::vector<std::uint64_t>(24, 5), std::vector<std::uint64_t>(24, 1)},
      // Exact ratios would give 6 and 18; truncated keys tie (6 × 24 / 5 = 28 = 21 × 24 / 18) and the later clip wins.
      {"keys truncate", {6, 21}, {5, 19}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(pool_shares(rows[i].candidates), rows[i].expected) << "row " << i << " (" << rows[i].name << ")";
}

TEST(AllocationTest, EveryClipGivesAShotAndThePoolStaysWithinItsClips) {
  const std::vector<MediaInfo> footage = {clip_with_boundaries({0, 2.5, 9, 30}), clip_with_boundaries({0, 0.6}),
                                          clip_with_boundaries({0, 1, 2, 3, 4, 50})};
  const std::vector<Shot> pool = allocate_shots(footage, 17);
  EXPECT_LE(pool.size(), 24u);
  for (std::uint64_t c = 0; c < footage.size(); ++c)
    EXPECT_TRUE(std::ranges::any_of(pool, [&](const Shot& s) { return s.clip == c; })) << "clip " << c;
  for (std::size_t i = 0; i < pool.size(); ++i) {
    const Shot& s = pool[i];
    EXPECT_GE(s.in_point, 0) << "shot " << i;
    EXPECT_LE(s.in_point + s.duration, footage[s.clip].duration + 1e-9) << "shot " << i;
    if (i > 0) {
      EXPECT_TRUE(pool[i - 1].clip < s.clip || pool[i - 1].in_point < s.in_point) << "shot " << i;
    }
  }
}

}  // namespace
}  // namespace kadrel
