// The drafts' sound in a whole run: footage from a whisper to a concert, and room
// tone, joined into five drafts that each play at the platforms' loudness, with
// their shots at one level and their peaks held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "copy/draft_copy.h"
#include "copy/platforms.h"
#include "media/cut_list.h"
#include "media_support.h"
#include "recording_sink.h"
#include "run/draft_run.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::measure_sound;
using testing::read_file;
using testing::TempDir;

// What every draft must meet, measured on the encoded file.
constexpr double TARGET_LUFS = -14.0;
constexpr double TARGET_TOLERANCE_LU = 1.0;
constexpr double HIGHEST_TRUE_PEAK_DBTP = -1.0;
constexpr double LARGEST_SHOT_SPREAD_LU = 4.0;
// Room tone at -60 LUFS may be raised by 20 dB at most: it stays near -40, far from the target.
constexpr double ROOM_TONE_CEILING_LUFS = -35.0;

struct FootageClip {
  const char* name;
  const char* colour;
  std::string sound;  // a lavfi audio source
  double lufs;
  bool room_tone;
};

TEST(DraftRunSound, EveryDraftAtTheTargetWithItsShotsMatchedAndItsPeaksHeld) {
  TempDir media, out;
  testing::make_video(media / "reference.mp4", {"red", "blue", "green", "white"}, 1.0, 160, 90, false);
  const std::vector<FootageClip> clips = {
      {"whisper.mov", "navy", "anoisesrc=color=pink:seed=1:r=48000", -34.0, false},
      {"speech.mov", "olive", "anoisesrc=color=pink:seed=2:r=48000", -14.0, false},
      {"concert.mov", "maroon", "anoisesrc=color=pink:seed=3:r=48000", -6.0, false},
      {"room.mov", "gray", "anoisesrc=color=brown:seed=4:r=48000,lowpass=f=300", -60.0, true},
  };
  std::vector<std::filesystem::path> footage;
  for (const FootageClip& clip : clips) {
    footage.push_back(media / clip.name);
    testing::make_clip_at_loudness(footage.back(), clip.colour, clip.sound, clip.lufs, 4.0);
  }

  testing::RecordingSink sink;
  auto outcome = run_draft({"Sound check", media / "reference.mp4", footage, out.path()}, sink);
  ASSERT_TRUE(outcome) << outcome.error();

  std::set<std::uint64_t> heard;  // the clips whose shots were measured, over all drafts
  for (const Platform& platform : PLATFORMS) {
    const std::string name(platform.name);
    const auto folder = outcome->run_folder / name;
    const auto draft = folder / (name + ".mp4");
    const testing::MeasuredSound whole = measure_sound(draft);
    EXPECT_NEAR(whole.integrated_lufs, TARGET_LUFS, TARGET_TOLERANCE_LU) << name;
    EXPECT_LE(whole.true_peak_dbtp, HIGHEST_TRUE_PEAK_DBTP) << name;

    // The cut list keeps its four columns.
    EXPECT_TRUE(read_file(folder / CUT_LIST_FILE).starts_with(CUT_LIST_HEADER)) << name;
    auto rows = read_cut_list(folder);
    ASSERT_TRUE(rows) << name << ": " << rows.error();
    std::vector<double> shot_levels;  // of the shots with programme sound
    for (const CutRow& row : *rows) {
      // The inside of the shot, away from its neighbours, where it is long enough to spare it.
      const double margin = row.duration_s >= 0.6 ? 0.05 : 0.0;
      const double lufs = measure_sound(draft, row.timeline_s + margin, row.duration_s - 2 * margin).integrated_lufs;
      const FootageClip& clip = clips[row.input_id - 1];
      if (clip.room_tone) {
        EXPECT_LT(lufs, ROOM_TONE_CEILING_LUFS) << name << ": room tone at " << row.timeline_s << " s";
        continue;
      }
      heard.insert(row.input_id);
      shot_levels.push_back(lufs);
    }
    if (!shot_levels.empty()) {
      const auto [quietest, loudest] = std::ranges::minmax(shot_levels);
      EXPECT_LE(loudest - quietest, LARGEST_SHOT_SPREAD_LU) << name;
    }
    EXPECT_NE(read_file(folder / "Draft.txt").find("\nSound levelled to \u221214 LUFS\n"), std::string::npos)
        << name;
  }
  // Every clip with programme sound was heard beside the others somewhere.
  EXPECT_EQ(heard, (std::set<std::uint64_t>{1, 2, 3}));
}

}  // namespace
}  // namespace kadrel
