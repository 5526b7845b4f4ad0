// Real ffmpeg on what cameras, phones, screen recorders and editors write beside and
// inside the picture: cover art, disabled and undecodable sound, chapters, subtitles
// and timecode, private metadata, RGB and alpha pictures, interlaced fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "copy/platforms.h"
#include "system/files.h"
#include "media/mlt_project.h"
#include "media/probe.h"
#include "media/render.h"
#include "media/verify.h"
#include "media_support.h"
#include "source_kinds.h"
#include "test_support.h"

namespace kadrel {
namespace {

namespace fs = std::filesystem;
using testing::source_clip;
using testing::TempDir;

MediaInfo analysed(const std::string& name) {
  auto info = analyze_media(testing::real_tools(), source_clip(name), false);
  EXPECT_TRUE(info.has_value()) << name << ": " << info.error();
  return info.value_or(MediaInfo{});
}

// Renders the plan on the X canvas into `folder` and checks the draft as the run does.
fs::path render_verified(const fs::path& folder, const std::vector<MediaInfo>& clips, const std::vector<Shot>& plan) {
  const Platform& platform = *find_platform("X");
  EXPECT_TRUE(create_folder(folder).has_value()) << folder;
  auto joined = render_draft(testing::real_tools(), folder, platform, clips, plan);
  EXPECT_TRUE(joined.has_value()) << joined.error();
  if (!joined) return {};
  auto verified = verify_render(testing::real_tools(), *joined, platform.width, platform.height, plan_seconds(plan));
  EXPECT_TRUE(verified.has_value()) << verified.error();
  return *joined;
}

nlohmann::json probe_json(const fs::path& file, std::vector<std::string> what) {
  ToolCommand command{testing::real_tool("ffprobe"), {"-v", "error"}};
  command.arguments.insert(command.arguments.end(), what.begin(), what.end());
  command.arguments.insert(command.arguments.end(), {"-of", "json", file.string()});
  auto exit = start_and_wait(command);
  EXPECT_TRUE(exit && exit->succeeded()) << file << ": " << (exit ? exit->standard_error : exit.error());
  return nlohmann::json::parse(exit && !exit->standard_output.empty() ? exit->standard_output : "{}");
}

// Four shots, each around one of the flashing clips' flashes (at 0.5, 1.5, 2.5 and 3.5 s),
// placed 0.2, 0.3, 0.1 and 0.3 s into it.
const std::vector<Shot> AROUND_THE_FLASHES = {{0, 0.3, 0.6}, {0, 1.2, 0.6}, {0, 2.4, 0.5}, {0, 3.2, 0.6}};

// ---- Which streams a cut reads ----

TEST(SourceKinds, ProbeShotsAndProjectReadTheStreamsAPlayerWould) {
  struct Row {
    const char* clip;
    int video_stream;
    int audio_stream;  // -1: no sound to read
  };
  const Row rows[] = {
      {"plain.mp4", 0, 1},
      {"cover-first.m4v", 1, 2},     // not the cover picture
      {"disabled-first.mov", 0, 2},  // the default track, not the disabled first one
      {"chapters.mov", 0, 1},
      {"undecodable-audio.mov", 0, -1},  // a sound of an unknown codec is no sound
  };
  for (const Row& row : rows) {
    const MediaInfo info = analysed(row.clip);
    EXPECT_EQ(info.video_stream, row.video_stream) << row.clip;
    EXPECT_EQ(info.has_audio, row.audio_stream >= 0) << row.clip;
    if (row.audio_stream >= 0) {
      EXPECT_EQ(info.audio_stream, row.audio_stream) << row.clip;
    }
    // The scan found the flashing picture's length, not the cover's.
    EXPECT_NEAR(info.duration, testing::FLASH_SECONDS, 0.05) << row.clip;

    const std::vector<std::string> args =
        shot_arguments(info, {0, 0.3, 0.6}, {0, 18}, {1280, 720}, "/out/shot-00.mp4");
    const auto map = std::find(args.begin(), args.end(), "-map");
    ASSERT_NE(map, args.end()) << row.clip;
    EXPECT_EQ(*(map + 1), "0:" + std::to_string(row.video_stream)) << row.clip;
    const auto graph = std::find(args.begin(), args.end(), "-filter_complex");
    ASSERT_NE(graph, args.end()) << row.clip;
    EXPECT_TRUE((graph + 1)->starts_with(row.audio_stream >= 0 ? "[0:" + std::to_string(row.audio_stream) + "]"
                                                               : std::string("[1:a:0]")))
        << row.clip << ": " << *(graph + 1);

    auto project = mlt_project_text(*find_platform("X"), std::vector<MediaInfo>{info}, AROUND_THE_FLASHES);
    ASSERT_TRUE(project) << row.clip;
    EXPECT_NE(project->find("<property name=\"video_index\">" + std::to_string(row.video_stream) + "</property>"),
              std::string::npos)
        << *project;
    EXPECT_NE(project->find("<property name=\"audio_index\">" + std::to_string(row.audio_stream) + "</property>"),
              std::string::npos)
        << *project;
  }
}

// Where a flash is on screen its beep starts, in the shots and the joined draft alike;
// a clip without a sound FFmpeg can decode gives silence instead of a failed run.
TEST(SourceKinds, FlashesAndBeepsPairInEveryDraft) {
  struct Row {
    const char* clip;
    bool beeps;
  };
  const Row rows[] = {{"plain.mp4", true},   {"cover-first.m4v", true}, {"disabled-first.mov", true},
                      {"chapters.mov", true}, {"phone-tags.mov", true},  {"undecodable-audio.mov", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.clip);
    TempDir out;
    const fs::path joined = render_verified(out / "X", {analysed(row.clip)}, AROUND_THE_FLASHES);
    const std::vector<int> flashes = testing::flash_frames(joined);
    const std::vector<double> beeps = testing::beep_starts(joined);
    ASSERT_EQ(flashes.size(), AROUND_THE_FLASHES.size()) << "flashes seen";
    if (!row.beeps) {
      EXPECT_TRUE(beeps.empty()) << beeps.size() << " beeps";
      EXPECT_LT(testing::audio_peak(joined), 0.001f);
      continue;
    }
    ASSERT_EQ(beeps.size(), flashes.size()) << "beeps heard";
    for (std::size_t i = 0; i < flashes.size(); ++i)
      // Within half a frame: a beep from another track would be 0.267 s off.
      EXPECT_NEAR(beeps[i], flashes[i] / 30.0, 0.5 / 30) << "flash " << i << " at frame " << flashes[i];
  }
  // The fixture does show the fault: a player of its first track would hear every beep late.
  const std::vector<double> first_track = testing::beep_starts(source_clip("disabled-first.mov"));
  ASSERT_FALSE(first_track.empty());
  EXPECT_NEAR(first_track.front(), 0.767, 0.005);
}

// ---- What the shots and drafts carry ----

// Strings of the footage's own that must not reach any file the run writes.
const char* const PRIVATE_TEXTS[] = {"Secret", "13.7563", "100.5018", "2021-06-01", "Chapter", "01:00:00:00"};

// Only the chosen picture and sound reach a shot or a draft, with only the tags FFmpeg
// writes itself: no position, title, artist, creation time, device, chapters, subtitles,
// data or timecode of the footage, and no chapter track to drift the join.
TEST(SourceKinds, ShotsAndDraftsCarryOnlyTheirPictureAndSound) {
  const std::set<std::string> format_tags = {"major_brand", "minor_version", "compatible_brands", "encoder"};
  const std::set<std::string> stream_tags = {"language", "handler_name", "vendor_id", "encoder"};
  struct Row {
    const char* clip;
    const char* carried;  // what the fixture's own probe shows, to prove it carries it
  };
  const Row rows[] = {{"phone-tags.mov", "Secret title"},      {"phone-keys.mov", "Secret make"},
                      {"chapters.mov", "Chapter one"},         {"cover-first.m4v", "\"attached_pic\":1"},
                      {"disabled-first.mov", "\"default\":0"}};
  for (const Row& row : rows) {
    const char* clip = row.clip;
    SCOPED_TRACE(clip);
    const nlohmann::json source = probe_json(source_clip(clip), {"-show_format", "-show_streams", "-show_chapters"});
    EXPECT_NE(source.dump().find(row.carried), std::string::npos) << source.dump();

    TempDir out;
    // 38 and 19 frames: lengths no whole millisecond matches, as a chapter track would round them.
    const std::vector<Shot> plan = {{0, 0.2, 1.2667}, {0, 1.9, 0.6333}, {0, 2.6, 1.2667}};
    const fs::path joined = render_verified(out / "X", {analysed(clip)}, plan);
    std::vector<fs::path> files = {joined};
    for (std::size_t i = 0; i < plan.size(); ++i) files.push_back(out / "X" / shot_file_name(i));
    for (const fs::path& file : files) {
      const nlohmann::json probed = probe_json(file, {"-show_format", "-show_streams", "-show_chapters"});
      ASSERT_TRUE(probed.contains("streams")) << file;
      const nlohmann::json& streams = probed["streams"];
      ASSERT_EQ(streams.size(), 2u) << file << ": " << streams.dump();
      EXPECT_EQ(streams[0].value("codec_name", ""), "h264") << file;
      EXPECT_EQ(streams[1].value("codec_name", ""), "aac") << file;
      EXPECT_TRUE(probed.value("chapters", nlohmann::json::array()).empty()) << file;
      const nlohmann::json tags = probed["format"].value("tags", nlohmann::json::object());
      for (const auto& [key, value] : tags.items())
        EXPECT_TRUE(format_tags.contains(key)) << file << ": " << key << "=" << value;
      for (const auto& stream : streams) {
        const nlohmann::json own = stream.value("tags", nlohmann::json::object());
        for (const auto& [key, value] : own.items())
          EXPECT_TRUE(stream_tags.contains(key)) << file << ": " << key << "=" << value;
      }
      const std::string bytes = testing::read_file(file);
      for (const char* text : PRIVATE_TEXTS) EXPECT_EQ(bytes.find(text), std::string::npos) << file << ": " << text;
    }
    // Every shot joins on the 30 fps grid: the draft's video keeps its exact rate.
    const nlohmann::json video = probe_json(joined, {"-select_streams", "v:0", "-show_entries", "stream=avg_frame_rate"});
    ASSERT_FALSE(video.value("streams", nlohmann::json::array()).empty());
    EXPECT_EQ(video["streams"][0].value("avg_frame_rate", ""), "30/1");
  }
}

// ---- RGB pictures and alpha ----

// The first frame of a file as 8-bit R'G'B', read as BT.709 limited range.
std::vector<unsigned char> first_frame_rgb(const fs::path& file) {
  ToolCommand command{testing::real_tool("ffmpeg"),
                      {"-nostdin", "-v", "error", "-i", file.string(), "-vf",
                       "scale=in_color_matrix=bt709:in_range=tv,format=rgb24", "-frames:v", "1", "-f", "rawvideo",
                       "pipe:1"}};
  auto exit = start_and_wait(command);
  EXPECT_TRUE(exit && exit->succeeded()) << file;
  if (!exit) return {};
  return {exit->standard_output.begin(), exit->standard_output.end()};
}

// Each kind of chart keeps its colours on the canvas (BT.709's red is YUV 63, 102, 240,
// not BT.601's 81, 90, 240), and where it has alpha the transparent patch shows black and
// the half-transparent white a mid grey.
TEST(SourceKinds, RgbAndAlphaChartsKeepTheirColours) {
  struct Row {
    const char* clip;
    bool alpha;
  };
  const Row rows[] = {{"chart-qtrle-rgb24.mov", false}, {"chart-qtrle-argb.mov", true},
                      {"chart-png-rgba.mov", true},     {"chart-png-rgb24.mov", false},
                      {"chart-prores-4444-alpha.mov", true}, {"chart-h264-bt709.mov", false}};
  // The 256 × 96 chart fills the 1280 × 720 canvas's width: 1280 × 480, the patches 160 wide.
  constexpr int WIDTH = 1280;
  for (const Row& row : rows) {
    TempDir out;
    render_verified(out / "X", {analysed(row.clip)}, {{0, 0.2, 0.5}});
    const std::vector<unsigned char> rgb = first_frame_rgb(out / "X" / shot_file_name(0));
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(WIDTH * 720 * 3)) << row.clip;
    for (int p = 0; p < testing::CHART_PATCHES; ++p) {
      testing::ChartPatch want = testing::CHART[p];
      if (row.alpha && p == testing::CHART_PATCHES - 2) want = {0, 0, 0};
      if (row.alpha && p == testing::CHART_PATCHES - 1) want = {128, 128, 128};
      const auto column = static_cast<std::size_t>(WIDTH * (2 * p + 1) / (2 * testing::CHART_PATCHES));
      const std::size_t at = (std::size_t{360} * static_cast<std::size_t>(WIDTH) + column) * 3;
      const int r = rgb[at], g = rgb[at + 1], b = rgb[at + 2];
      EXPECT_TRUE(std::abs(r - want.r) <= 6 && std::abs(g - want.g) <= 6 && std::abs(b - want.b) <= 6)
          << row.clip << " patch " << p << ": " << r << "," << g << "," << b << " against " << want.r << ","
          << want.g << "," << want.b;
    }
  }
}

// ---- Interlaced fields ----

// Footage whose stream says its frames hold two fields (DV, HDV, broadcast ProRes,
// interlaced H.264) reaches the drafts as whole frames; progressive footage is left alone.
TEST(SourceKinds, InterlacedFieldsBecomeWholeFrames) {
  struct Row {
    const char* clip;
    const char* field_order;
    bool interlaced;
    int height;  // the source's lines, which the canvas's 720 enlarge
  };
  const Row rows[] = {{"fields-dv-bff.mov", "bb", true, 480},
                      {"fields-mpeg2-tff.mov", "tt", true, 180},
                      {"fields-prores-tff.mov", "tt", true, 180},
                      {"fields-h264-tff.mov", "tt", true, 180},
                      {"fields-h264-progressive.mov", "progressive", false, 180}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.clip);
    const MediaInfo info = analysed(row.clip);
    EXPECT_EQ(info.picture.field_order, row.field_order);
    // The fixture shows the fault: idet finds its frames combed, or not.
    const testing::FieldCounts source = testing::idet_counts(source_clip(row.clip));
    if (row.interlaced) {
      EXPECT_GE(source.interlaced(), source.frames() * 9 / 10) << source.interlaced() << " of " << source.frames();
    } else {
      EXPECT_EQ(source.interlaced(), 0);
    }

    TempDir out;
    render_verified(out / "X", {info}, {{0, 0.1, 0.8}});
    // Enlarged, combing smooths into stripes idet misses; at the source's own lines it shows.
    const testing::FieldCounts shot = testing::idet_counts(out / "X" / shot_file_name(0),
                                                           "scale=iw:" + std::to_string(row.height) + ":flags=area");
    EXPECT_EQ(shot.frames(), 24);
    EXPECT_LE(shot.interlaced(), shot.frames() / 10) << shot.interlaced() << " combed of " << shot.frames();

    // Progressive footage takes the chain it always took; the project deinterlaces as the draft does.
    const std::string chain = canvas_filter(1280, 720, info.colour, {}, info.picture);
    EXPECT_EQ(chain.starts_with("bwdif="), row.interlaced) << chain;
    if (!row.interlaced) {
      EXPECT_EQ(chain, canvas_filter(1280, 720, info.colour));
    }
    auto project = mlt_project_text(*find_platform("X"), std::vector<MediaInfo>{info}, std::vector<Shot>{{0, 0.1, 0.8}});
    ASSERT_TRUE(project);
    EXPECT_EQ(project->find("<property name=\"force_progressive\">0</property>") != std::string::npos,
              row.interlaced)
        << *project;
    if (row.interlaced) {
      const std::string top_first = std::string(row.field_order) == "bb" ? "0" : "1";
      EXPECT_NE(project->find("<property name=\"force_tff\">" + top_first + "</property>"), std::string::npos)
          << *project;
    }
  }
}

}  // namespace
}  // namespace kadrel
