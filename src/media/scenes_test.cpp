#include "media/scenes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/parse_number.h"
#include "media_support.h"
#include "test_support.h"

namespace kadrel {
namespace {

// The detector chains as FFmpeg is given them: fine for references, coarse for footage.
const std::string reference30 =
    "fps='if(between(source_fps,1,30),source_fps,30)',scale=64:36:flags=area,format=rgb24,select='gt(scene,0.15)'";
const std::string reference10 =
    "fps='if(between(source_fps,1,10),source_fps,10)',scale=64:36:flags=area,format=rgb24,select='gt(scene,0.15)'";
const std::string footage = "fps=10,scale=192:-2,select='gt(scene,0.25)'";


using testing::TempDir;
using testing::write_text;

// A fake ffmpeg that records its arguments one a line and prints `output`.
struct FakeFfmpeg {
  TempDir folder;
  ToolRunner tools{{folder.path()}};

  explicit FakeFfmpeg(const std::string& output) {
    testing::write_script(folder.path(), "ffmpeg",
                          "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/ffmpeg.args\"\n"
                          "cat \"$(dirname \"$0\")/scenes.txt\"\n");
    EXPECT_TRUE(write_text(folder / "scenes.txt", output));
  }
  std::string arguments() const { return testing::read_file(folder / "ffmpeg.args"); }
};

std::string pts_lines(const std::vector<std::string>& times) {
  std::string text;
  for (std::size_t i = 0; i < times.size(); ++i)
    text += "frame:" + std::to_string(i) + "    pts:" + std::to_string(i * 30) + "     pts_time:" + times[i] +
            "\nlavfi.scene_score=0.500000\n";
  return text;
}

TEST(SceneFilterChain, ProfilesAndRates) {
  struct Row {
    double duration;
    bool is_reference;
    double span;
    std::string chain;
  };
  const std::vector<Row> rows = {
      {90, true, 90, reference30},       {120, true, 120, reference30},  {120.5, true, 120.5, reference10},
      {300, true, 300, reference10},     {90, false, 90, footage},       {120, false, 120, footage},
      {120.5, false, 120, footage},      {300, false, 120, footage},     {0.4, true, 0.4, reference30},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(scene_filter_chain(rows[i].duration, rows[i].is_reference), rows[i].chain) << "row " << i;
    EXPECT_EQ(scene_span(rows[i].duration, rows[i].is_reference), rows[i].span) << "row " << i;
  }
}

TEST(ReadSceneTimes, Lines) {
  struct Row {
    std::string output;
    std::vector<double> times;
  };
  const std::vector<Row> rows = {
      {"", {}},
      {"lavfi.scene_score=0.3\n", {}},
      {"frame:0 pts:30 pts_time:1\nlavfi.scene_score=1.000000\n", {1.0}},
      {"frame:0 pts:30 pts_time:1\r\nframe:1 pts:61 pts_time:2.033333\r\n", {1.0, 2.033333}},
      // No line feed after the last line.
      {"frame:0 pts:30 pts_time:1.5", {1.5}},
      // Unicode white space around the time is trimmed (no-break space, em space, tab).
      {"frame:0 pts:30 pts_time:\t1.25\xc2\xa0\n", {1.25}},
      {"frame:0 pts:30 pts_time:\xe2\x80\x83" "3\xe2\x80\x83\n", {3.0}},
      {"pts_time:7\n\n\npts_time:8\n", {7.0, 8.0}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto times = read_scene_times(rows[i].output);
    ASSERT_TRUE(times.has_value()) << "row " << i << ": " << times.error();
    EXPECT_EQ(*times, rows[i].times) << "row " << i;
  }
}

TEST(ReadSceneTimes, LoudnessReadingsBesideTheCutsAreNotCuts) {
  struct Row {
    const char* name;
    std::string output;
    std::vector<double> times;
  };
  const std::vector<Row> rows = {
      {"readings only",
       "frame:0    pts:0       pts_time:0\nlavfi.r128.I=-70.000\nframe:1    pts:4800    pts_time:0.1\n"
       "lavfi.r128.I=-23.512\n",
       {}},
      {"a cut between readings",
       "frame:0 pts:0 pts_time:0\nlavfi.r128.I=-70.000\nframe:0 pts:10 pts_time:1\nlavfi.scene_score=0.9\n"
       "frame:1 pts:4800 pts_time:0.1\nlavfi.r128.I=-20\n",
       {1.0}},
      {"CRLF, a cut last without its score",
       "frame:3 pts:14400 pts_time:0.3\r\nlavfi.r128.I=-20\r\nframe:2 pts:20 pts_time:2\r\n", {2.0}},
      {"a reading's time that is no number is no cut's",
       "frame:0 pts:0 pts_time:x\nlavfi.r128.I=-70.000\nframe:0 pts:10 pts_time:1\n", {1.0}},
  };
  for (const Row& row : rows) {
    auto times = read_scene_times(row.output);
    ASSERT_TRUE(times.has_value()) << row.name << ": " << times.error();
    EXPECT_EQ(*times, row.times) << row.name;
  }
}

TEST(ReadSceneTimes, Failures) {
  struct Row {
    std::string output;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"frame:0 pts:30 pts_time:\n", FLOAT_EMPTY},
      {"frame:0 pts:30 pts_time:   \n", FLOAT_EMPTY},
      {"frame:0 pts:30 pts_time:abc\n", FLOAT_INVALID},
      {"frame:0 pts:30 pts_time:1\nframe:1 pts:60 pts_time:2x\n", FLOAT_INVALID},
      {"frame:0 pts:30 pts_time:\xff\n", FLOAT_INVALID},
      // The text after the first "pts_time:" is the whole rest of the line.
      {"x pts_time:4 pts_time:5\n", FLOAT_INVALID},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto times = read_scene_times(rows[i].output);
    ASSERT_FALSE(times.has_value()) << "row " << i;
    EXPECT_EQ(times.error(), rows[i].message) << "row " << i;
  }
}

TEST(BoundariesFromTimes, MinimumGaps) {
  struct Row {
    std::vector<double> times;
    double duration;
    double gap;
    std::vector<double> boundaries;
  };
  const std::vector<Row> rows = {
      {{}, 5, REFERENCE_MINIMUM_GAP, {0, 5}},
      {{1.00, 1.05}, 10, REFERENCE_MINIMUM_GAP, {0, 1.00, 10}},
      {{1.00, 1.06}, 10, REFERENCE_MINIMUM_GAP, {0, 1.00, 1.06, 10}},
      {{0.06, 9.94}, 10, REFERENCE_MINIMUM_GAP, {0, 0.06, 9.94, 10}},
      {{0.05, 9.95}, 10, REFERENCE_MINIMUM_GAP, {0, 10}},
      {{0.2, 5, 9.7}, 10, FOOTAGE_MINIMUM_GAP, {0, 5, 10}},
      {{0.4, 0.8, 1.1, 9.6}, 10, FOOTAGE_MINIMUM_GAP, {0, 0.4, 0.8, 9.6, 10}},
      // Candidates past the footage span still measure against the full duration.
      {{50, 119.9}, 300, FOOTAGE_MINIMUM_GAP, {0, 50, 119.9, 300}},
      // Out of order or repeated candidates never break the strict increase.
      {{3, 2, 3, 4}, 10, FOOTAGE_MINIMUM_GAP, {0, 3, 4, 10}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(boundaries_from_times(rows[i].times, rows[i].duration, rows[i].gap), rows[i].boundaries) << "row " << i;
  }
}

TEST(DetectSceneBoundariesFake, ArgumentsForEachProfile) {
  struct Row {
    double duration;
    bool is_reference;
    std::string span;
    std::string chain;
  };
  const std::vector<Row> rows = {
      {90, true, "90", reference30},     {120, true, "120", reference30}, {120.5, true, "120.5", reference10},
      {33.4, false, "33.4", footage},    {300, false, "120", footage},    {0.1 + 0.2, true, "0.30000000000000004", reference30},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    FakeFfmpeg fake("");
    const std::filesystem::path input = "/some where/clip \xe2\x80\x94 1.mov";
    auto boundaries = detect_scene_boundaries(fake.tools, input, rows[i].duration, rows[i].is_reference);
    ASSERT_TRUE(boundaries.has_value()) << "row " << i << ": " << boundaries.error();
    EXPECT_EQ(*boundaries, (std::vector<double>{0.0, rows[i].duration})) << "row " << i;
    EXPECT_EQ(fake.arguments(), "-v\nerror\n-protocol_whitelist\nfile\n-nostdin\n-n\n-t\n" + rows[i].span + "\n-format_whitelist\nmov,mp4,m4a,3gp,3g2,mj2\n-i\n" +
                                    input.string() + "\n-map\n0:0\n-an\n-filter_threads\n1\n-vf\n" + rows[i].chain +
                                    ",metadata=print:key=lavfi.scene_score:file=-\n-f\nnull\n-\n")
        << "row " << i;
  }
}

TEST(DetectSceneBoundariesFake, CandidateGaps) {
  struct Row {
    std::vector<std::string> printed;
    double duration;
    bool is_reference;
    std::vector<double> boundaries;
  };
  const std::vector<Row> rows = {
      {{"1.00", "1.05"}, 10, true, {0, 1.0, 10}},
      {{"1.00", "1.06"}, 10, true, {0, 1.0, 1.06, 10}},
      {{"0.2", "4", "9.7"}, 10, false, {0, 4, 10}},
      {{"0.3", "9.8"}, 10, false, {0, 10}},
      {{"30", "119.9"}, 300, false, {0, 30, 119.9, 300}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    FakeFfmpeg fake(pts_lines(rows[i].printed));
    auto boundaries = detect_scene_boundaries(fake.tools, "/x/clip.mp4", rows[i].duration, rows[i].is_reference);
    ASSERT_TRUE(boundaries.has_value()) << "row " << i << ": " << boundaries.error();
    EXPECT_EQ(*boundaries, rows[i].boundaries) << "row " << i;
  }
}

TEST(DetectSceneBoundariesFake, UnparsableTimeAbortsWithoutPartialResult) {
  FakeFfmpeg fake(pts_lines({"1.0", "two", "3.0"}));
  auto boundaries = detect_scene_boundaries(fake.tools, "/x/clip.mp4", 10, true);
  ASSERT_FALSE(boundaries.has_value());
  EXPECT_EQ(boundaries.error(), FLOAT_INVALID);
}

TEST(DetectSceneBoundariesFake, ToolFailureIsTheRunnersMessage) {
  TempDir folder;
  testing::write_script(folder.path(), "ffmpeg", "echo 'frame:0 pts_time:1'\necho 'Invalid data' >&2\nexit 1\n");
  auto boundaries = detect_scene_boundaries(ToolRunner({folder.path()}), "/x/clip.mp4", 10, true);
  ASSERT_FALSE(boundaries.has_value());
  EXPECT_EQ(boundaries.error(), (folder / "ffmpeg").string() + " failed: Invalid data\n");
}

TEST(DetectSceneBoundariesFake, MissingFfmpeg) {
  TempDir folder;
  auto boundaries = detect_scene_boundaries(ToolRunner({folder.path()}), "/x/clip.mp4", 10, true);
  ASSERT_FALSE(boundaries.has_value());
  EXPECT_EQ(boundaries.error(), FFMPEG_MISSING);
}

TEST(DetectSceneBoundaries, RealFootageLongerThanItsSpan) {
  // Kept short: a 3 s clip told it is 300 s long is scanned with -t 120 and still ends at 300.
  TempDir dir;
  testing::make_video(dir / "clip.mp4", {"red", "blue", "green"}, 1.0, 160, 90, false);
  auto boundaries = detect_scene_boundaries(testing::real_tools(), dir / "clip.mp4", 300, false);
  ASSERT_TRUE(boundaries.has_value()) << boundaries.error();
  ASSERT_EQ(boundaries->size(), 4u);
  EXPECT_NEAR((*boundaries)[1], 1.0, 0.1 + 1e-6);
  EXPECT_NEAR((*boundaries)[2], 2.0, 0.1 + 1e-6);
  EXPECT_EQ(boundaries->back(), 300.0);
}

// The loudness of a file's stream `stream` over its first `seconds`, as FFmpeg's
// ebur128 gives it in a pass of its own.
double separate_loudness(const std::filesystem::path& file, int stream, double seconds) {
  const auto exit = start_and_wait(
      {testing::real_tool("ffmpeg"),
       {"-nostdin", "-v", "error", "-t", std::to_string(seconds), "-i", file.string(), "-map",
        "0:" + std::to_string(stream), "-af",
        "aformat=channel_layouts=stereo,ebur128=metadata=1,ametadata=print:key=lavfi.r128.I:file=-", "-f", "null",
        "-"}});
  EXPECT_TRUE(exit && exit->succeeded());
  if (!exit) return 0.0;
  const std::string& text = exit->standard_output;
  const std::size_t at = text.rfind("lavfi.r128.I=");
  EXPECT_NE(at, std::string::npos) << text;
  return at == std::string::npos ? 0.0 : std::atof(text.c_str() + at + 13);
}

// One decode finds the cuts and measures the chosen sound: the cuts are those of the
// scan without sound, the loudness that of a separate measure over the scanned span.
TEST(ScanScenes, RealFootageWithSoundIsMeasuredInTheSameDecode) {
  TempDir dir;
  const auto clip = dir / "clip.mp4";
  // Three colours of 1 s; a mono tone 12 dB louder after 2 s, and pink noise on a second track.
  testing::ffmpeg_generate({"-f", "lavfi", "-i", "color=c=red:s=160x90:r=30:d=1", "-f", "lavfi", "-i",
                            "color=c=blue:s=160x90:r=30:d=1", "-f", "lavfi", "-i", "color=c=green:s=160x90:r=30:d=1",
                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-f", "lavfi",
                            "-i", "anoisesrc=color=pink:seed=3:d=3:r=44100", "-filter_complex",
                            "[0:v][1:v][2:v]concat=n=3:v=1:a=0[v];[3:a]volume='if(lt(t,2),0.1,0.4)':eval=frame[a]",
                            "-map", "[v]", "-map", "[a]", "-map", "4:a", "-c:v", "libx264", "-preset", "ultrafast",
                            "-pix_fmt", "yuv420p", "-c:a", "aac", clip.string()});
  auto silent = scan_scenes(testing::real_tools(), clip, 3, false, 0);
  ASSERT_TRUE(silent) << silent.error();
  EXPECT_FALSE(silent->loudness);
  ASSERT_EQ(silent->boundaries.size(), 4u);

  struct Row {
    const char* name;
    double duration;  // as the probe would have said
    int audio_stream;
    double measured_seconds;  // the span the separate measure reads
  };
  const std::vector<Row> rows = {
      {"the tone, over the whole clip", 3, 1, 3},
      {"the noise on the other track", 3, 2, 3},
      // Footage is scanned for the smaller of its length and 120 s, the sound too.
      {"the tone, over a span said to be 2 s", 2, 1, 2},
  };
  for (const Row& row : rows) {
    auto scan = scan_scenes(testing::real_tools(), clip, row.duration, false, 0, row.audio_stream);
    ASSERT_TRUE(scan) << row.name << ": " << scan.error();
    ASSERT_TRUE(scan->loudness) << row.name;
    EXPECT_NEAR(*scan->loudness, separate_loudness(clip, row.audio_stream, row.measured_seconds), 0.2) << row.name;
    if (row.duration == 3) {
      EXPECT_EQ(scan->boundaries, silent->boundaries) << row.name;
    }
  }
  // The louder last second counts only where it was scanned.
  auto whole = scan_scenes(testing::real_tools(), clip, 3, false, 0, 1);
  auto start = scan_scenes(testing::real_tools(), clip, 2, false, 0, 1);
  ASSERT_TRUE(whole && start && whole->loudness && start->loudness);
  EXPECT_GT(*whole->loudness, *start->loudness + 3);
}

TEST(ReferenceSummary, DescribesCutsShotLengthsAndTheEndShots) {
  struct Row {
    std::vector<double> boundaries;
    double duration;
    std::string text;
  };
  const std::vector<Row> rows = {
      // No cuts: every shot figure is the duration.
      {{0, 10},
       10,
       "10.00s reference \u00b7 0 cuts \u00b7 0.0 cuts/min\n"
       "Shot length in seconds \u00b7 mean 10.00, median 10.00, range 10.00\u201310.00\n"
       "Opening shot 10.00s \u00b7 closing shot 10.00s"},
      // Three shots, odd count: the middle length is the median.
      {{0, 2, 5, 6},
       6,
       "6.00s reference \u00b7 2 cuts \u00b7 20.0 cuts/min\n"
       "Shot length in seconds \u00b7 mean 2.00, median 2.00, range 1.00\u20133.00\n"
       "Opening shot 2.00s \u00b7 closing shot 1.00s"},
      // Four shots, even count: the median is the mean of the two middle lengths.
      {{0, 1, 3, 6, 10},
       10,
       "10.00s reference \u00b7 3 cuts \u00b7 18.0 cuts/min\n"
       "Shot length in seconds \u00b7 mean 2.50, median 2.50, range 1.00\u20134.00\n"
       "Opening shot 1.00s \u00b7 closing shot 4.00s"},
      // Rounding from the exact binary value: 2.675 and 2.3375 are stored just below.
      {{0, 2.675, 4.675},
       4.675,
       "4.67s reference \u00b7 1 cuts \u00b7 12.8 cuts/min\n"
       "Shot length in seconds \u00b7 mean 2.34, median 2.34, range 2.00\u20132.67\n"
       "Opening shot 2.67s \u00b7 closing shot 2.00s"},
      {{0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 33.4},
       33.4,
       "33.40s reference \u00b7 9 cuts \u00b7 16.2 cuts/min\n"
       "Shot length in seconds \u00b7 mean 3.34, median 0.50, range 0.50\u201328.90\n"
       "Opening shot 0.50s \u00b7 closing shot 28.90s"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(reference_summary(rows[i].boundaries, rows[i].duration), rows[i].text) << "row " << i;
  }
}

TEST(SelectedReferenceTimes, MidpointsOfUpToSixShotsOrThreeTimesInOneLongShot) {
  struct Row {
    std::vector<double> boundaries;
    double duration;
    std::vector<double> times;
  };
  const std::vector<Row> rows = {
      // One shot of at least 3 s: three times across it.
      {{0, 10}, 10, {1.5, 5.0, 8.5}},
      {{0, 3}, 3, {0.15 * 3, 1.5, 0.85 * 3}},
      // One short shot: its midpoint alone.
      {{0, 2}, 2, {1.0}},
      {{0, 2.99}, 2.99, {1.495}},
      // Two shots: both midpoints.
      {{0, 1, 3}, 3, {0.5, 2.0}},
      // Three shots: all three midpoints.
      {{0, 2, 5, 6}, 6, {1.0, 3.5, 5.5}},
      // Ten shots: the midpoints of shots 0, 1, 3, 5, 7 and 9.
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12}, 12, {0.5, 1.5, 3.5, 5.5, 7.5, 10.5}},
      // Seven shots: shots 0, 1, 2, 3, 4 and 6.
      {{0, 1, 2, 3, 4, 5, 6, 8}, 8, {0.5, 1.5, 2.5, 3.5, 4.5, 7.0}},
      // Six shots: every one.
      {{0, 1, 2, 3, 4, 5, 6}, 6, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(selected_reference_times(rows[i].boundaries, rows[i].duration), rows[i].times) << "row " << i;
  }
}

}  // namespace
}  // namespace kadrel
