#include "media/verify.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/json_text.h"
#include "common/parse_number.h"
#include "media_support.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::real_tools;
using testing::TempDir;
using testing::write_text;

// ffprobe's report for one video and one audio stream, with the members a test may change.
struct Report {
  std::string video_codec = "h264";
  std::string video_frames = "\"219\"";
  std::string width = "1080";
  std::string height = "1350";
  std::string video_duration = "\"7.300000\"";
  std::string audio_codec = "aac";
  std::string audio_frames = "\"343\"";
  std::string audio_duration = "\"7.300000\"";
  std::string format_duration = "\"7.300000\"";

  std::string json() const {
    auto member = [](const char* name, const std::string& value) {
      return value.empty() ? std::string() : ",\"" + std::string(name) + "\":" + value;
    };
    return "{\"programs\":[],\"streams\":[{\"codec_name\":\"" + video_codec + "\"" + member("width", width) +
           member("height", height) + member("duration", video_duration) + member("nb_read_frames", video_frames) +
           "},{\"codec_name\":\"" + audio_codec + "\"" + member("duration", audio_duration) +
           member("nb_read_frames", audio_frames) + "}],\"format\":{\"_\":0" + member("duration", format_duration) +
           "}}\n";
  }
};

const std::filesystem::path DRAFT = "/run/Facebook/Facebook.mp4";

std::string prefixed(const std::string& message) { return DRAFT.string() + ": " + message; }

TEST(ExpectedFrameCount, RoundsOnTheThirtyFrameGrid) {
  struct Row {
    double seconds;
    std::uint64_t frames;
  };
  const Row rows[] = {
      {7.3, 219},          {2.52 + 2.52 + 2.26, 219}, {0, 0},       {1.0 / 60, 1},  {0.05, 2},
      {1.0 / 60 - 1e-6, 0}, {2.0, 60},                 {33.4, 1002}, {0.1 + 0.2, 9},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(expected_frame_count(rows[i].seconds), rows[i].frames) << "row " << i;
  }
}

TEST(CheckRenderProbe, Table) {
  struct Row {
    const char* what;
    Report report;
    std::string message;  // empty: passes
  };
  auto with = [](auto change) {
    Report report;
    change(report);
    return report;
  };
  const std::vector<Row> rows = {
      {"as planned", Report{}, ""},
      {"plus sign on the count", with([](Report& r) { r.video_frames = "\"+219\""; }), ""},
      {"218 frames", with([](Report& r) { r.video_frames = "\"218\""; }), "Expected 219 video frames, got 218"},
      {"video 7.3005", with([](Report& r) { r.video_duration = "\"7.3005\""; }), ""},
      {"video 7.302", with([](Report& r) { r.video_duration = "\"7.302\""; }), "Expected 7.300s, got 7.302s"},
      {"video 7.298", with([](Report& r) { r.video_duration = "\"7.298\""; }), "Expected 7.300s, got 7.298s"},
      {"audio 7.321", with([](Report& r) { r.audio_duration = "\"7.321\""; }), ""},
      {"audio 7.279", with([](Report& r) { r.audio_duration = "\"7.279\""; }), ""},
      {"audio 7.323", with([](Report& r) { r.audio_duration = "\"7.323\""; }), "Expected 7.300s, got 7.323s"},
      {"format 7.321", with([](Report& r) { r.format_duration = "\"7.321\""; }), ""},
      {"format 7.323", with([](Report& r) { r.format_duration = "\"7.323\""; }), "Expected 7.300s, got 7.323s"},
      {"video checked first",
       with([](Report& r) {
         r.video_duration = "\"8\"";
         r.audio_duration = "\"9\"";
       }),
       "Expected 7.300s, got 8.000s"},
      {"audio before format",
       with([](Report& r) {
         r.audio_duration = "\"9\"";
         r.format_duration = "\"10\"";
       }),
       "Expected 7.300s, got 9.000s"},
      {"video duration missing", with([](Report& r) { r.video_duration = ""; }), MISSING_RENDER_DURATION},
      {"video duration a number", with([](Report& r) { r.video_duration = "7.3"; }), MISSING_RENDER_DURATION},
      {"audio duration missing", with([](Report& r) { r.audio_duration = ""; }), MISSING_RENDER_DURATION},
      {"format duration missing", with([](Report& r) { r.format_duration = ""; }), MISSING_RENDER_DURATION},
      {"duration unreadable", with([](Report& r) { r.video_duration = "\"N/A\""; }), FLOAT_INVALID},
      {"duration empty", with([](Report& r) { r.audio_duration = "\"\""; }), FLOAT_EMPTY},
      {"duration zero", with([](Report& r) { r.format_duration = "\"0\""; }), "Expected 7.300s, got 0.000s"},
      {"HEVC", with([](Report& r) { r.video_codec = "hevc"; }), MISSING_H264_VIDEO},
      {"no frames counted", with([](Report& r) { r.video_frames = "\"0\""; }), MISSING_H264_VIDEO},
      {"count as a number", with([](Report& r) { r.video_frames = "219"; }), MISSING_H264_VIDEO},
      {"count missing", with([](Report& r) { r.video_frames = ""; }), MISSING_H264_VIDEO},
      {"count not digits", with([](Report& r) { r.video_frames = "\"21x\""; }), MISSING_H264_VIDEO},
      {"count too large", with([](Report& r) { r.video_frames = "\"18446744073709551616\""; }), MISSING_H264_VIDEO},
      {"Opus audio", with([](Report& r) { r.audio_codec = "opus"; }), MISSING_AAC_AUDIO},
      {"audio not counted", with([](Report& r) { r.audio_frames = "\"0\""; }), MISSING_AAC_AUDIO},
      {"1080 x 1352", with([](Report& r) { r.height = "1352"; }), "Expected 1080 x 1350 video"},
      {"width as text", with([](Report& r) { r.width = "\"1080\""; }), "Expected 1080 x 1350 video"},
      {"width missing", with([](Report& r) { r.width = ""; }), "Expected 1080 x 1350 video"},
      {"width negative", with([](Report& r) { r.width = "-1080"; }), "Expected 1080 x 1350 video"},
      {"width fractional", with([](Report& r) { r.width = "1080.0"; }), "Expected 1080 x 1350 video"},
      {"size before frames",
       with([](Report& r) {
         r.width = "1920";
         r.video_frames = "\"5\"";
       }),
       "Expected 1080 x 1350 video"},
  };
  for (const auto& row : rows) {
    auto checked = check_render_probe(row.report.json(), DRAFT, 1080, 1350, 7.3);
    if (row.message.empty()) {
      EXPECT_TRUE(checked.has_value()) << row.what << ": " << checked.error();
    } else {
      ASSERT_FALSE(checked.has_value()) << row.what;
      EXPECT_EQ(checked.error(), prefixed(row.message)) << row.what;
    }
  }
}

TEST(CheckRenderProbe, NanDurationIsRefused) {
  Report report;
  report.audio_duration = "\"nan\"";
  auto checked = check_render_probe(report.json(), DRAFT, 1080, 1350, 7.3);
  ASSERT_FALSE(checked.has_value());
  // How NaN is printed is the shared number helper's business.
  EXPECT_TRUE(checked.error().starts_with(prefixed("Expected 7.300s, got "))) << checked.error();
}

TEST(CheckRenderProbe, StreamsAndSyntax) {
  struct Row {
    std::string json;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"[]", prefixed(MISSING_STREAMS)},
      {"{}", prefixed(MISSING_STREAMS)},
      {R"({"streams":{}})", prefixed(MISSING_STREAMS)},
      {R"({"streams":[]})", prefixed(MISSING_H264_VIDEO)},
      // The first qualifying stream counts, wherever it stands.
      {R"({"streams":[{"codec_name":"aac","nb_read_frames":"94","duration":"2"},)"
       R"({"codec_name":"h264","nb_read_frames":"0"},)"
       R"({"codec_name":"h264","nb_read_frames":"60","width":1080,"height":1350,"duration":"2"}],)"
       R"("format":{"duration":"2.0"}})",
       ""},
      {R"({"streams":[{"codec_name":"h264","nb_read_frames":"60","width":1080,"height":1350,"duration":"2"},)"
       R"({"codec_name":"aac","nb_read_frames":"94","duration":"2"}],"format":"2"})",
       prefixed(MISSING_RENDER_DURATION)},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto checked = check_render_probe(rows[i].json, DRAFT, 1080, 1350, 2.0);
    if (rows[i].message.empty()) {
      EXPECT_TRUE(checked.has_value()) << "row " << i << ": " << checked.error();
    } else {
      ASSERT_FALSE(checked.has_value()) << "row " << i;
      EXPECT_EQ(checked.error(), rows[i].message) << "row " << i;
    }
  }
  for (const std::string text : {"", "{", "{} {}"}) {
    auto checked = check_render_probe(text, DRAFT, 1080, 1350, 2.0);
    ASSERT_FALSE(checked.has_value()) << text;
    EXPECT_EQ(checked.error(), json_parse(text).error()) << "JSON syntax errors are not prefixed: " << text;
  }
}

// A fake ffprobe that records its arguments, prints report.json and then runs `tail`.
struct FakeProbe {
  TempDir folder;
  ToolRunner tools{{folder.path()}};

  FakeProbe(const std::string& report, const std::string& tail = "") {
    testing::write_script(folder.path(), "ffprobe",
                          "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/ffprobe.args\"\n"
                          "cat \"$(dirname \"$0\")/report.json\"\n" + tail);
    EXPECT_TRUE(write_text(folder / "report.json", report));
  }
};

TEST(VerifyRenderFake, PassesAndPassesTheArguments) {
  FakeProbe fake(Report{}.json());
  auto checked = verify_render(fake.tools, DRAFT, 1080, 1350, 7.3);
  EXPECT_TRUE(checked.has_value()) << checked.error();
  EXPECT_EQ(testing::read_file(fake.folder / "ffprobe.args"),
            "-v\nerror\n-protocol_whitelist\nfile\n-format_whitelist\nmov,mp4,m4a,3gp,3g2,mj2\n-threads\nauto\n"
            "-count_frames\n"
            "-show_entries\n"
            "stream=codec_name,width,height,duration,nb_read_frames:format=duration\n-of\njson\n" +
                DRAFT.string() + "\n");
}

TEST(VerifyRenderFake, AnyStandardErrorCannotDecode) {
  struct Row {
    const char* what;
    std::string tail;
  };
  const Row rows[] = {
      {"a warning, exit 0", "echo '[h264 @ 0x1] warning: something' >&2\n"},
      {"one space", "printf ' ' >&2\n"},
      {"exit 1, no text", "exit 1\n"},
      {"killed", "kill -9 $$\n"},
  };
  for (const auto& row : rows) {
    FakeProbe fake(Report{}.json(), row.tail);
    auto checked = verify_render(fake.tools, DRAFT, 1080, 1350, 7.3);
    ASSERT_FALSE(checked.has_value()) << row.what;
    EXPECT_EQ(checked.error(), "Cannot decode " + DRAFT.string()) << row.what;
  }
}

TEST(VerifyRenderFake, ReportChecksArePrefixed) {
  Report report;
  report.video_duration = "\"7.302\"";
  FakeProbe fake(report.json());
  auto checked = verify_render(fake.tools, DRAFT, 1080, 1350, 7.3);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), prefixed("Expected 7.300s, got 7.302s"));
}

TEST(VerifyRenderFake, MissingProbeGivesTheInstallMessage) {
  TempDir empty;
  auto checked = verify_render(ToolRunner({empty.path()}), DRAFT, 1080, 1350, 7.3);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), FFMPEG_MISSING);
}

TEST(VerifyRenderFake, StartFailureIsTheSystemsText) {
  // A regular file that is not executable is found but cannot be started.
  TempDir folder;
  ASSERT_TRUE(write_text(folder / "ffprobe", "not a program"));
  auto checked = verify_render(ToolRunner({folder.path()}), DRAFT, 1080, 1350, 7.3);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), "Permission denied (os error 13)");
}

// ---- Real ffprobe on generated drafts ----

// A joined-like draft: H.264 and AAC, exactly `frames` frames at 30 fps and audio of the same length.
// The length comes from the sources (-frames:v would cut the audio short).
void make_draft(const std::filesystem::path& out, int frames, const std::string& video_codec = "libx264",
                bool audio = true, int width = 160, int height = 90) {
  const double seconds = frames / 30.0;
  std::vector<std::string> arguments = {
      "-f", "lavfi", "-i", "testsrc2=s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=30:d=" + std::to_string(seconds)};
  if (audio) {
    arguments.insert(arguments.end(), {"-f", "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds),
                                       "-c:a", "aac", "-ac", "2"});
  }
  arguments.insert(arguments.end(), {"-c:v", video_codec, "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  if (video_codec == "libx265") arguments.insert(arguments.end(), {"-tag:v", "hvc1", "-x265-params", "log-level=error"});
  arguments.insert(arguments.end(), {"-movie_timescale", "48000", "-movflags", "+faststart", out.string()});
  testing::ffmpeg_generate(arguments);
}

TEST(VerifyRender, JoinedDraftPasses) {
  TempDir dir;
  const auto draft = dir / "X.mp4";
  make_draft(draft, 219);
  // The plan of 2.52 + 2.52 + 2.26 s: 219 frames (7.3 s).
  auto checked = verify_render(real_tools(), draft, 160, 90, 2.52 + 2.52 + 2.26);
  EXPECT_TRUE(checked.has_value()) << checked.error();
}

TEST(VerifyRender, RealFailures) {
  TempDir dir;
  make_draft(dir / "good.mp4", 60);
  make_draft(dir / "hevc.mp4", 60, "libx265");
  make_draft(dir / "mute.mp4", 60, "libx264", false);
  ASSERT_TRUE(write_text(dir / "text.mp4", "not a video\n"));
  struct Row {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    double seconds;
    std::string message;  // empty: passes
  };
  const auto path = [&](const char* name) { return (dir / name).string(); };
  const std::vector<Row> rows = {
      {"good.mp4", 160, 92, 2.0, path("good.mp4") + ": Expected 160 x 92 video"},
      {"good.mp4", 90, 160, 2.0, path("good.mp4") + ": Expected 90 x 160 video"},
      {"good.mp4", 160, 90, 2.1, path("good.mp4") + ": Expected 63 video frames, got 60"},
      // 1.99 s rounds to the same 60 frames.
      {"good.mp4", 160, 90, 1.99, ""},
      {"hevc.mp4", 160, 90, 2.0, path("hevc.mp4") + ": Missing playable H.264 video"},
      {"mute.mp4", 160, 90, 2.0, path("mute.mp4") + ": Missing playable AAC audio"},
      {"text.mp4", 160, 90, 2.0, "Cannot decode " + path("text.mp4")},
      {"gone.mp4", 160, 90, 2.0, "Cannot decode " + path("gone.mp4")},
  };
  for (const auto& row : rows) {
    auto checked = verify_render(real_tools(), dir / row.name, row.width, row.height, row.seconds);
    if (row.message.empty()) {
      EXPECT_TRUE(checked.has_value()) << row.name << ": " << checked.error();
      continue;
    }
    ASSERT_FALSE(checked.has_value()) << row.name << " " << row.width << "x" << row.height;
    EXPECT_EQ(checked.error(), row.message);
  }
}

}  // namespace
}  // namespace kadrel
