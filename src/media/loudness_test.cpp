#include "media/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/parse_number.h"

namespace kadrel {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

MediaInfo clip_at(std::optional<double> loudness, bool has_audio = true) {
  MediaInfo clip{"/footage/clip.mp4", {0, 4}, 4, has_audio};
  clip.loudness = loudness;
  return clip;
}

TEST(ShotGain, BringsTheClipToTheTargetAndRaisesNoMoreThanTwentyDecibels) {
  struct Row {
    const char* name;
    MediaInfo clip;
    double gain;
  };
  const std::vector<Row> rows = {
      {"at the target", clip_at(-14.0), 0.0},
      {"loud", clip_at(-6.0), -8.0},
      {"very loud", clip_at(3.1), -17.1},
      {"quiet, raised exactly to the limit", clip_at(-34.0), 20.0},
      {"quiet, rounded to a hundredth", clip_at(-23.456), 9.46},
      {"room tone", clip_at(-60.0), 20.0},
      {"silence as ebur128 reports it", clip_at(SILENCE_LUFS), 20.0},
      {"minus infinity", clip_at(-INF), 20.0},
      {"not a number", clip_at(NOT_A_NUMBER), 0.0},
      {"sound not measured", clip_at(std::nullopt), 0.0},
      {"no sound", clip_at(std::nullopt, false), 0.0},
      {"no sound, a stale reading", clip_at(-40.0, false), 0.0},
  };
  for (const Row& row : rows) EXPECT_EQ(shot_gain_db(row.clip), row.gain) << row.name;
}

TEST(ShotGain, FilterText) {
  struct Row {
    double gain;
    std::string filter;
  };
  const std::vector<Row> rows = {
      {0.0, ""}, {20.0, "volume=20dB"}, {-8.0, "volume=-8dB"}, {9.46, "volume=9.46dB"}, {-0.01, "volume=-0.01dB"}};
  for (const Row& row : rows) EXPECT_EQ(gain_filter(row.gain), row.filter) << row.gain;
}

TEST(DraftGain, ReachesTheTargetRaisingOnlyALittle) {
  struct Row {
    const char* name;
    std::optional<double> measured;
    double gain;
  };
  const std::vector<Row> rows = {
      {"on target", -14.0, 0.0},
      {"a little quiet", -14.6, 0.6},
      {"loud", -9.25, -4.75},
      {"very loud", 2.0, -16.0},
      {"quiet, raised exactly the most", -17.0, 3.0},
      // A draft of room tone stays well below the target.
      {"room tone", -40.0, 3.0},
      {"silence", SILENCE_LUFS, 0.0},
      {"below silence", -INF, 0.0},
      {"not a number", NOT_A_NUMBER, 0.0},
      {"nothing measured", std::nullopt, 0.0},
  };
  for (const Row& row : rows) EXPECT_EQ(draft_gain_db(row.measured), row.gain) << row.name;
}

TEST(DraftGain, MadeUpAfterTheLimiterOnlyWhenItMissesTheTarget) {
  struct Row {
    const char* name;
    double gain;
    std::optional<double> limited;
    double corrected;
  };
  const std::vector<Row> rows = {
      {"within the tolerance", -3.0, -14.4, -3.0},
      {"limited well below", -3.0, -15.8, -1.2},
      {"limited well below, raised the most already", 2.0, -15.8, 3.0},
      {"above", 2.0, -13.0, 1.0},
      {"nothing measured", -3.0, std::nullopt, -3.0},
      {"silence", -3.0, SILENCE_LUFS, -3.0},
  };
  for (const Row& row : rows)
    EXPECT_DOUBLE_EQ(corrected_draft_gain_db(row.gain, row.limited), row.corrected) << row.name;
}

TEST(DraftGain, AShotsWholeGainIsTextToAHundredth) {
  EXPECT_EQ(gain_in_draft_db(19.96, 0.0), 19.96);
  // As doubles, 19.65 + 0.31 is a hair below 19.96.
  EXPECT_EQ(gain_in_draft_db(20.0, 0.31), 20.31);
  EXPECT_EQ(gain_in_draft_db(19.65, 0.31), 19.96);
  EXPECT_EQ(gain_in_draft_db(-8.0, -1.25), -9.25);
}

TEST(DraftGain, TheLimiterEngagesOnlyAboveItsCeiling) {
  struct Row {
    std::optional<double> peak;
    double gain;
    bool engages;
  };
  const std::vector<Row> rows = {{-3.0, 0.0, false}, {-3.0, 0.6, true},  {-1.0, -1.5, false},
                                 {-1.0, -1.4, true}, {-INF, 20.0, false}, {std::nullopt, 20.0, false}};
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(limiter_engages(rows[i].peak, rows[i].gain), rows[i].engages) << "row " << i;
}

TEST(DraftSoundFilter, GainThenTheOversampledLimiter) {
  EXPECT_EQ(draft_sound_filter(-1.25),
            "volume=-1.25dB,aresample=192000,alimiter=limit=-2.5dB:attack=5:release=100:level=disabled:latency=1,"
            "aresample=48000");
  EXPECT_EQ(draft_sound_filter(0.0),
            "aresample=192000,alimiter=limit=-2.5dB:attack=5:release=100:level=disabled:latency=1,aresample=48000");
}

TEST(ReadLoudness, TheLastReadings) {
  struct Row {
    const char* name;
    std::string output;
    std::optional<double> integrated;
    std::optional<double> peak;
  };
  const std::vector<Row> rows = {
      {"nothing", "", std::nullopt, std::nullopt},
      {"one reading", "frame:0    pts:0       pts_time:0\nlavfi.r128.I=-70.000\n", -70.0, std::nullopt},
      {"the last of several, CRLF",
       "frame:0 pts:0 pts_time:0\r\nlavfi.r128.I=-70.000\r\nframe:1 pts:4800 pts_time:0.1\r\nlavfi.r128.I=-23.5\r\n",
       -23.5, std::nullopt},
      {"with the true peak, full scale",
       "lavfi.r128.I=-14.2\nlavfi.r128.true_peak=1.000\nlavfi.r128.I=-14.1\nlavfi.r128.true_peak=1.000", -14.1,
       0.0},
      {"a true peak of silence", "lavfi.r128.true_peak=0.000\n", std::nullopt, -INF},
      {"other keys and scene lines are left alone",
       "lavfi.r128.M=-3\nlavfi.r128.II=5\nlavfi.scene_score=0.5\nlavfi.r128.I=-9\n", -9.0, std::nullopt},
  };
  for (const Row& row : rows) {
    auto reading = read_loudness(row.output);
    ASSERT_TRUE(reading) << row.name << ": " << reading.error();
    EXPECT_EQ(reading->integrated_lufs, row.integrated) << row.name;
    EXPECT_EQ(reading->true_peak_dbtp, row.peak) << row.name;
  }
  auto half = read_loudness("lavfi.r128.true_peak=0.5\n");
  ASSERT_TRUE(half && half->true_peak_dbtp);
  EXPECT_NEAR(*half->true_peak_dbtp, -6.0206, 1e-4);
}

TEST(ReadLoudness, UnreadableValues) {
  struct Row {
    std::string output;
    std::string message;
  };
  const std::vector<Row> rows = {{"lavfi.r128.I=\n", FLOAT_EMPTY},
                                 {"lavfi.r128.I=-14 LUFS\n", FLOAT_INVALID},
                                 {"lavfi.r128.true_peak=x\n", FLOAT_INVALID}};
  for (const Row& row : rows) {
    auto reading = read_loudness(row.output);
    ASSERT_FALSE(reading) << row.output;
    EXPECT_EQ(reading.error(), row.message) << row.output;
  }
}

TEST(PlanSound, AnyShotOfAClipWithSound) {
  const std::vector<MediaInfo> footage = {clip_at(-34.0), clip_at(-6.0), clip_at(std::nullopt, false)};
  struct Row {
    const char* name;
    std::vector<Shot> plan;
    bool sound;
  };
  const std::vector<Row> rows = {
      {"no shots", {}, false},
      {"silent only", {{2, 0, 1}, {2, 1, 1}}, false},
      {"silent and loud", {{2, 0, 1}, {1, 0, 1}}, true},
      {"quiet", {{0, 0, 1}}, true},
  };
  for (const Row& row : rows) EXPECT_EQ(plan_has_sound(footage, row.plan), row.sound) << row.name;
}

}  // namespace
}  // namespace kadrel
