/*
 * Checks the probe from the inside out: first the name check and the JSON reader on literal
 * strings, then the whole analysis with shell scripts in place of ffprobe and ffmpeg, and last the
 * same analysis with the real tools on small clips made during the test. Most cases are rows of a
 * table, and a failed check prints the row's name or number. FakeTools feeds chosen JSON and scene
 * text through analyze_media, so parsing and error wording can be tested without media. Each test
 * writes into its own temporary folder, so the tests share no files and can run in any order.
 */
#include "media/probe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "system/files.h"
#include "common/json_text.h"
#include "common/parse_number.h"
#include "media_support.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::TempDir;

using testing::real_tools;

// A folder of fake tools: ffprobe prints `probe_json`, ffmpeg prints `scene_output`.
struct FakeTools {
  // Must stay the first member: members are built in declaration order, and both tools and input
  // take their paths from this folder. It is also destroyed last, after everything that refers to
  // it.
  TempDir folder;
  // The lookup is given this one folder, so the scripts written below are found rather than an
  // installed FFmpeg.
  ToolRunner tools{{folder.path()}};
  // Its name has to pass the extension check. Its content does not matter, because neither script
  // looks at its arguments.
  std::filesystem::path input = folder / "clip.mp4";

  // Each script finds its text file beside itself through $0, so it works whatever directory the
  // test runs in. The default empty scene text means a scan that reports no cuts. The checks are
  // EXPECT and not ASSERT because GoogleTest's fatal checks return from the function, which a
  // constructor does not allow.
  FakeTools(const std::string& probe_json, const std::string& scene_output = "") {
    testing::write_script(folder.path(), "ffprobe", "cat \"$(dirname \"$0\")/probe.json\"\n");
    testing::write_script(folder.path(), "ffmpeg", "cat \"$(dirname \"$0\")/scenes.txt\"\n");
    EXPECT_TRUE(write_new_text(folder / "probe.json", probe_json));
    EXPECT_TRUE(write_new_text(folder / "scenes.txt", scene_output));
    EXPECT_TRUE(write_new_text(input, ""));
  }

  // Static, so that tests using real tools can write files without building a fake folder. The
  // result of fclose counts too, because buffered bytes may reach the disk only then and a full
  // disk would show up there.
  static bool write_new_text(const std::filesystem::path& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::fwrite(text.data(), 1, text.size(), file);
    return std::fclose(file) == 0;
  }
};

TEST(MediaExtension, TableOfNames) {
  struct Row {
    const char* name;
    bool accepted;
  };
  // The refused rows cover separate paths through the check. "/a/clip." yields just ".", which is
  // under two characters; "/a/.mp4" is a dotfile, for which the standard library reports no
  // extension; "clip.mp4.bin" is judged by its last part alone. In the last row the byte ff is not
  // valid UTF-8, so the name is refused before its letters are compared.
  const Row rows[] = {
      {"/a/clip.mov", true},   {"/a/clip.MOV", true},    {"/a/clip.Mp4", true},   {"/a/clip.m4v", true},
      {"/a/clip.M4V", true},   {"/a/clip.mkv", false},   {"/a/clip.mpeg4", false}, {"/a/clip", false},
      {"/a/clip.", false},     {"/a/.mp4", false},       {"/a/clip.mp4.bin", false}, {"/a/clip.bin.mp4", true},
      {"/a/clip.mp", false},   {"/a/clip.mp44", false},  {"/a/clip.\xff\x6d\x70", false},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(has_media_extension(rows[i].name), rows[i].accepted) << "row " << i << ": " << rows[i].name;
  }
}

TEST(ReadProbeOutput, DurationsAndStreams) {
  struct Row {
    std::string json;
    double duration;
    bool has_audio;
  };
  // The rows 0.4 and 86400 sit exactly on the limits and show that both are inclusive. The last
  // row has white space after the closing brace, which the JSON reader has to accept.
  const std::vector<Row> rows = {
      // The video stream lacks a duration: the format's is used.
      {R"({"streams":[{"codec_type":"video"}],"format":{"duration":"12.5"}})", 12.5, false},
      // Both carry one: the video stream wins.
      {R"({"streams":[{"codec_type":"video","duration":"3.25"}],"format":{"duration":"9.0"}})", 3.25, false},
      // A JSON number is not used; the format's string is.
      {R"({"streams":[{"codec_type":"video","duration":4.5}],"format":{"duration":"7.5"}})", 7.5, false},
      // Video after audio is accepted and has audio.
      {R"({"streams":[{"codec_type":"audio","codec_name":"aac","duration":"2.0"},{"codec_type":"video","duration":"2.5"}]})",
       2.5, true},
      // The first video stream counts; a later one is ignored.
      {R"({"streams":[{"codec_type":"video","duration":"1.5"},{"codec_type":"video","duration":"8.0"},)"
       R"({"codec_type":"audio","codec_name":"aac"}]})", 1.5, true},
      {R"({"streams":[{"codec_type":"video","duration":"0.4"}]})", 0.4, false},
      {R"({"streams":[{"codec_type":"video","duration":"86400"}]})", 86400.0, false},
      {R"({"streams":[{"codec_type":"video","duration":"86400.000000"}]})", 86400.0, false},
      {"{\"streams\":[{\"codec_type\":\"video\",\"duration\":\"5\"}]} \n\t", 5.0, false},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto facts = read_probe_output(rows[i].json);
    ASSERT_TRUE(facts.has_value()) << "row " << i << ": " << facts.error();
    // Exact equality is right here: the expected literal and the parsed text denote the same
    // decimal, so both should give the same nearest double, and any arithmetic on the way would
    // show.
    EXPECT_EQ(facts->duration, rows[i].duration) << "row " << i;
    EXPECT_EQ(facts->has_audio, rows[i].has_audio) << "row " << i;
  }
}

TEST(ReadProbeOutput, ColourFieldsOfTheVideoStream) {
  struct Row {
    const char* name;
    std::string json;
    ColourTags colour;
  };
  // An empty ColourTags stands for four empty strings, the result for fields that are absent or
  // not strings. The word "unknown" is a string like any other and is passed on unchanged. In the
  // third row the later video has a color_space but the chosen one has none, so the expected value
  // is empty: fields are not merged across streams.
  const std::vector<Row> rows = {
      {"untagged", R"({"streams":[{"codec_type":"video","duration":"2"}]})", {}},
      {"HLG phone clip",
       R"({"streams":[{"codec_type":"video","duration":"2","color_range":"tv","color_space":"bt2020nc",)"
       R"("color_transfer":"arib-std-b67","color_primaries":"bt2020"}]})",
       {"tv", "bt2020nc", "arib-std-b67", "bt2020"}},
      {"the first video stream's, not the audio's or a later video's",
       R"({"streams":[{"codec_type":"audio","color_range":"pc"},{"codec_type":"video","duration":"2",)"
       R"("color_transfer":"smpte2084"},{"codec_type":"video","color_transfer":"bt709","color_space":"bt709"}]})",
       {"", "", "smpte2084", ""}},
      {"non-strings are left out",
       R"({"streams":[{"codec_type":"video","duration":"2","color_range":1,"color_space":null,)"
       R"("color_transfer":["bt709"],"color_primaries":"unknown"}]})",
       {"", "", "", "unknown"}},
  };
  for (const Row& row : rows) {
    auto facts = read_probe_output(row.json);
    ASSERT_TRUE(facts.has_value()) << row.name << ": " << facts.error();
    EXPECT_EQ(facts->colour, row.colour) << row.name;
  }
}

// The picture and the sound a player would show and play, by their index among all streams.
TEST(ReadProbeOutput, StreamsAPlayerWouldChoose) {
  const std::string video = R"({"codec_type":"video","codec_name":"h264","duration":"2"})";
  // The cover's duration of 9 differs from the footage's 2, so choosing the wrong stream shows up
  // in the duration as well as in the index.
  const std::string cover = R"({"codec_type":"video","codec_name":"png","duration":"9",)"
                            R"("disposition":{"default":0,"attached_pic":1}})";
  // Builds one audio stream. A null codec leaves the codec_name key out altogether, while ""
  // writes the key with an empty value; the reader must treat both as not decodable.
  auto sound = [](const char* codec, int is_default) {
    return std::string(R"({"codec_type":"audio",)") + (codec ? std::string(R"("codec_name":")") + codec + "\"," : "") +
           R"("disposition":{"default":)" + std::to_string(is_default) + R"(,"attached_pic":0}})";
  };
  struct Row {
    const char* name;
    std::vector<std::string> streams;
    int video_stream;
    int audio_stream;  // -1: no audio
    double duration;
  };
  // Indexes count all streams, covers and undecodable tracks included. With {video, aac 0, aac 1}
  // the first sound is 1 and the default one is 2, so 2 is chosen. With {video, unknown 1, aac 0}
  // the unknown track is skipped before its default flag is looked at, which leaves 2 as the first
  // sound and no default.
  const std::vector<Row> rows = {
      {"a picture and its sound", {video, sound("aac", 1)}, 0, 1, 2},
      {"cover art first: the real picture, and its duration", {cover, video, sound("aac", 1)}, 1, 2, 2},
      {"cover art after the sound", {video, sound("aac", 1), cover}, 0, 1, 2},
      {"a disabled first track and the default second", {video, sound("aac", 0), sound("aac", 1)}, 0, 2, 2},
      {"two default tracks: the first", {video, sound("aac", 1), sound("pcm_s16le", 1)}, 0, 1, 2},
      {"none marked default: the first decodable", {video, sound("aac", 0), sound("aac", 0)}, 0, 1, 2},
      {"an unknown codec marked default is passed over", {video, sound(nullptr, 1), sound("aac", 0)}, 0, 2, 2},
      {"an empty codec name counts as unknown", {video, sound("", 1)}, 0, -1, 2},
      {"only an unknown codec: no audio", {video, sound(nullptr, 1)}, 0, -1, 2},
      {"sound before the picture", {sound("aac", 1), video}, 1, 0, 2},
  };
  for (const Row& row : rows) {
    std::string json = R"({"streams":[)";
    // The comma goes before each element but the first, since JSON allows no trailing comma.
    for (std::size_t i = 0; i < row.streams.size(); ++i) json += (i ? "," : "") + row.streams[i];
    json += "]}";
    auto facts = read_probe_output(json);
    ASSERT_TRUE(facts.has_value()) << row.name << ": " << facts.error();
    EXPECT_EQ(facts->video_stream, row.video_stream) << row.name;
    // has_audio and audio_stream must agree: the flag is true exactly when the index is 0 or more.
    // The row where sound comes before the picture has index 0, which a test for "greater than 0"
    // would get wrong.
    EXPECT_EQ(facts->has_audio, row.audio_stream >= 0) << row.name;
    EXPECT_EQ(facts->audio_stream, row.audio_stream) << row.name;
    EXPECT_EQ(facts->duration, row.duration) << row.name;
  }
}

TEST(ReadProbeOutput, PictureLayoutOfTheVideoStream) {
  struct Row {
    const char* name;
    std::string json;
    PictureLayout picture;
  };
  // The cover row gives the attached picture a pix_fmt of its own, so a reader that took the first
  // video stream regardless would return rgb24 and fail.
  const std::vector<Row> rows = {
      {"silent", R"({"streams":[{"codec_type":"video","duration":"2"}]})", {}},
      {"DV", R"({"streams":[{"codec_type":"video","duration":"2","pix_fmt":"yuv411p","field_order":"bb"}]})",
       {"yuv411p", "bb"}},
      {"not the cover's",
       R"({"streams":[{"codec_type":"video","pix_fmt":"rgb24","disposition":{"attached_pic":1}},)"
       R"({"codec_type":"video","duration":"2","pix_fmt":"yuv420p","field_order":"progressive"}]})",
       {"yuv420p", "progressive"}},
      {"non-strings are left out", R"({"streams":[{"codec_type":"video","duration":"2","pix_fmt":3,"field_order":null}]})",
       {}},
  };
  for (const Row& row : rows) {
    auto facts = read_probe_output(row.json);
    ASSERT_TRUE(facts.has_value()) << row.name << ": " << facts.error();
    EXPECT_EQ(facts->picture, row.picture) << row.name;
  }
}

TEST(ReadProbeOutput, Failures) {
  struct Row {
    std::string json;
    std::string message;
  };
  // The rows follow the order of the reader's checks: streams, then a picture, then a duration,
  // then its value. The audio-only row has valid durations and still gives NO_VIDEO, because the
  // picture is looked for first. A duration that is a string is final even when it cannot be
  // parsed; the format's value is tried only when the stream has no string. "nan" and "inf" do
  // parse as numbers, and it is the range check that turns them away.
  const std::vector<Row> rows = {
      {"[]", NO_STREAMS},
      {"{}", NO_STREAMS},
      {R"({"streams":{}})", NO_STREAMS},
      {R"({"streams":[]})", NO_VIDEO},
      {R"({"streams":[{"codec_type":"audio","duration":"3.0"}],"format":{"duration":"3.0"}})", NO_VIDEO},
      {R"({"streams":[{"codec_type":["video"],"duration":"3.0"}]})", NO_VIDEO},
      // Cover art alone is no footage.
      {R"({"streams":[{"codec_type":"video","duration":"3.0","disposition":{"attached_pic":1}}]})", NO_VIDEO},
      {R"({"streams":[{"codec_type":"video"}]})", MISSING_DURATION},
      {R"({"streams":[{"codec_type":"video","duration":4.5}],"format":{"duration":4.5}})", MISSING_DURATION},
      {R"({"streams":[{"codec_type":"video"}],"format":"12.5"})", MISSING_DURATION},
      {R"({"streams":[{"codec_type":"video","duration":""}]})", FLOAT_EMPTY},
      {R"({"streams":[{"codec_type":"video","duration":"abc"}]})", FLOAT_INVALID},
      {R"({"streams":[{"codec_type":"video","duration":" 12"}]})", FLOAT_INVALID},
      {R"({"streams":[{"codec_type":"video","duration":"N/A"}]})", FLOAT_INVALID},
      {R"({"streams":[{"codec_type":"video","duration":"0.39"}]})", DURATION_OUT_OF_RANGE},
      {R"({"streams":[{"codec_type":"video","duration":"0.399999"}]})", DURATION_OUT_OF_RANGE},
      {R"({"streams":[{"codec_type":"video","duration":"86400.001"}]})", DURATION_OUT_OF_RANGE},
      {R"({"streams":[{"codec_type":"video","duration":"nan"}]})", DURATION_OUT_OF_RANGE},
      {R"({"streams":[{"codec_type":"video","duration":"inf"}]})", DURATION_OUT_OF_RANGE},
      {R"({"streams":[{"codec_type":"video","duration":"-5"}]})", DURATION_OUT_OF_RANGE},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto facts = read_probe_output(rows[i].json);
    // Stops the test if a row was accepted, because calling error() on a result that holds a value
    // is undefined behaviour.
    ASSERT_FALSE(facts.has_value()) << "row " << i;
    EXPECT_EQ(facts.error(), rows[i].message) << "row " << i;
  }
}

TEST(ReadProbeOutput, SyntaxErrorGivesTheReadersMessage) {
  // The third text is a complete object followed by " x": anything but white space after the
  // document has to be an error, even though the part before it is well formed.
  for (const std::string text : {"", "{", "{\"streams\":[]} x", "not json"}) {
    auto facts = read_probe_output(text);
    ASSERT_FALSE(facts.has_value()) << text;
    // The expected text is taken from json_parse itself, so the test demands that the message is
    // passed through unchanged without fixing its wording.
    auto parsed = json_parse(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(facts.error(), parsed.error()) << text;
  }
}

TEST(AnalyzeMediaFake, StreamWithoutDurationUsesTheFormats) {
  FakeTools fake(R"({"streams":[{"codec_type":"video"}],"format":{"duration":"12.5"}})");
  auto info = analyze_media(fake.tools, fake.input, false);
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_EQ(info->duration, 12.5);
  // With no scene text there are no cuts, and the boundaries are just the start and the probed
  // duration: one shot from 0 to 12.5.
  EXPECT_EQ(info->boundaries, (std::vector<double>{0.0, 12.5}));
  EXPECT_FALSE(info->has_audio);
  // Compared in canonical form because analyze_media returns the resolved path, and the temporary
  // folder may itself be reached through a link.
  EXPECT_EQ(info->path, std::filesystem::canonical(fake.input));
}

TEST(AnalyzeMediaFake, StreamDurationWinsAndVideoMayFollowAudio) {
  // The scene text holds one frame at 2 seconds with a score of 0.9, which becomes the single
  // inner boundary. The final boundary must be the picture's 5.5 and not the 6.0 that the sound
  // and the format report.
  FakeTools fake(R"({"streams":[{"codec_type":"audio","codec_name":"aac","duration":"6.0"},)"
                 R"({"codec_type":"video","duration":"5.5"}],)"
                 R"("format":{"duration":"6.0"}})",
                 "frame:0    pts:60      pts_time:2\nlavfi.scene_score=0.9\n");
  auto info = analyze_media(fake.tools, fake.input, true);
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_EQ(info->duration, 5.5);
  EXPECT_TRUE(info->has_audio);
  EXPECT_EQ(info->boundaries, (std::vector<double>{0.0, 2.0, 5.5}));
}

TEST(AnalyzeMediaFake, NumericDurationIsNotUsed) {
  FakeTools fake(R"({"streams":[{"codec_type":"video","duration":5.5}],"format":{"duration":6}})");
  auto info = analyze_media(fake.tools, fake.input, false);
  ASSERT_FALSE(info.has_value());
  EXPECT_EQ(info.error(), std::string("clip.mp4: ") + MISSING_DURATION);
}

TEST(AnalyzeMediaFake, ProbeArgumentsExactly) {
  FakeTools fake(R"({"streams":[{"codec_type":"video","duration":"2"}]})");
  // Replaces the fake ffprobe with one that first records its arguments. The shell's printf
  // repeats its format for each argument, giving one per line, and the script still prints the
  // JSON so that the analysis can go on to succeed.
  testing::write_script(fake.folder.path(), "ffprobe",
                        "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/probe.args\"\n"
                        "cat \"$(dirname \"$0\")/probe.json\"\n");
  ASSERT_TRUE(analyze_media(fake.tools, fake.input, false).has_value());
  const std::string canonical = std::filesystem::canonical(fake.input).string();
  // The entries are spelled out here and not taken from PROBE_ENTRIES, so a change to that
  // constant fails until this text is changed as well. The order matters too: the format and
  // protocol limits come before the input, and the resolved path is last.
  EXPECT_EQ(testing::read_file(fake.folder / "probe.args"),
            "-v\nerror\n-protocol_whitelist\nfile\n-format_whitelist\nmov,mp4,m4a,3gp,3g2,mj2\n-show_entries\n"
            "stream=codec_type,codec_name,duration,pix_fmt,field_order,color_range,color_space,color_transfer,"
            "color_primaries:stream_disposition=default,attached_pic:format=duration\n"
            "-of\njson\n" + canonical + "\n");
}

TEST(AnalyzeMediaFake, ProbeFailureIsTheToolMessage) {
  FakeTools fake("");
  // The new script never reads probe.json, so the empty JSON given above plays no part. The
  // expected message keeps the tool's error output as written, including its final newline.
  testing::write_script(fake.folder.path(), "ffprobe", "printf 'bad input\\n' >&2\nexit 1\n");
  auto info = analyze_media(fake.tools, fake.input, false);
  ASSERT_FALSE(info.has_value());
  EXPECT_EQ(info.error(), "clip.mp4: " + (fake.folder / "ffprobe").string() + " failed: bad input\n");
}

TEST(AnalyzeMediaFake, MissingToolsGiveTheInstallMessage) {
  TempDir empty;
  TempDir inputs;
  // The clip has to exist and carry an accepted name, because the path, type and extension are
  // checked before the tools are looked up; otherwise one of those messages would be returned
  // instead.
  ASSERT_TRUE(FakeTools::write_new_text(inputs / "clip.mp4", ""));
  auto info = analyze_media(ToolRunner({empty.path()}), inputs / "clip.mp4", false);
  ASSERT_FALSE(info.has_value());
  EXPECT_EQ(info.error(), FFMPEG_MISSING);
}

TEST(AnalyzeMediaFake, SceneFailureEndsTheAnalysis) {
  // The probe JSON is valid, so the failure can come only from the scan, where "x1" is not a
  // number. It shows that scan errors get the file name in front just as probe errors do.
  FakeTools fake(R"({"streams":[{"codec_type":"video","duration":"4"}]})", "frame:0 pts:1 pts_time:x1\n");
  auto info = analyze_media(fake.tools, fake.input, true);
  ASSERT_FALSE(info.has_value());
  EXPECT_EQ(info.error(), std::string("clip.mp4: ") + FLOAT_INVALID);
}

// ---- Real ffprobe and ffmpeg on tiny generated media ----

TEST(AnalyzeMedia, ColouredSegmentsCutAtTheirJoins) {
  TempDir dir;
  const auto clip = dir / "reference.mp4";
  // Four colours of one second each put the joins at 1, 2 and 3 seconds. With the start and the
  // end that makes the five boundaries expected below.
  testing::make_video(clip, {"red", "blue", "green", "yellow"}, 1.0);
  for (bool is_reference : {true, false}) {
    auto info = analyze_media(real_tools(), clip, is_reference);
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_NEAR(info->duration, 4.0, 0.05) << is_reference;
    EXPECT_TRUE(info->has_audio);
    // Footage's tone is measured in the scan; the reference's sound is never used.
    if (is_reference) {
      EXPECT_FALSE(info->loudness);
    } else {
      // ASSERT and not EXPECT, since the next lines dereference the optional and must not run when
      // it is empty.
      ASSERT_TRUE(info->loudness);
      EXPECT_GT(*info->loudness, -30.0);
      EXPECT_LT(*info->loudness, -10.0);
    }
    ASSERT_EQ(info->boundaries.size(), 5u) << "is_reference " << is_reference;
    EXPECT_EQ(info->boundaries.front(), 0.0);
    // The two ends are compared exactly because they are 0 and the probed duration themselves;
    // only the cuts between them depend on which frames were scored and need a tolerance.
    EXPECT_EQ(info->boundaries.back(), info->duration);
    // Within one scored frame: 1/30 s for the reference, 1/10 s for footage.
    const double frame = is_reference ? 1.0 / 30 : 1.0 / 10;
    for (std::size_t cut = 1; cut <= 3; ++cut) EXPECT_NEAR(info->boundaries[cut], static_cast<double>(cut), frame + 1e-6) << cut;
  }
}

TEST(AnalyzeMedia, SilentVideoHasNoAudio) {
  TempDir dir;
  const auto clip = dir / "silent.mp4";
  testing::make_video(clip, {"red"}, 2.0, 160, 90, false);
  // Analysed as footage on purpose: a reference never has its loudness measured, so only here does
  // the missing value show that the clip has no sound.
  auto info = analyze_media(real_tools(), clip, false);
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_FALSE(info->has_audio);
  EXPECT_FALSE(info->loudness);
  EXPECT_EQ(info->boundaries, (std::vector<double>{0.0, info->duration}));
}

TEST(AnalyzeMedia, AudioOnlyFileHasNoVideo) {
  TempDir dir;
  const auto clip = dir / "audio.mp4";
  // Two seconds lies within the accepted range, so the length cannot be the reason for the
  // refusal.
  testing::ffmpeg_generate({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-c:a", "aac",
                            clip.string()});
  auto info = analyze_media(real_tools(), clip, false);
  ASSERT_FALSE(info.has_value());
  EXPECT_EQ(info.error(), "audio.mp4: No video");
}

TEST(AnalyzeMedia, ShortClipIsRefused) {
  TempDir dir;
  const auto clip = dir / "short.mp4";
  // 0.3 seconds at 30 frames a second is 9 frames: a valid clip that ffprobe reads without
  // complaint, refused only because it is under 0.4 seconds.
  testing::ffmpeg_generate({"-f", "lavfi", "-i", "color=c=red:s=160x90:r=30:d=0.3", "-c:v", "libx264", "-preset",
                            "ultrafast", "-pix_fmt", "yuv420p", clip.string()});
  auto info = analyze_media(real_tools(), clip, true);
  ASSERT_FALSE(info.has_value());
  EXPECT_EQ(info.error(), "short.mp4: Choose clips between 0.4 seconds and 24 hours");
}

TEST(AnalyzeMedia, TextFileNamedMp4FailsInTheProbe) {
  TempDir dir;
  const auto clip = dir / "notes.mp4";
  ASSERT_TRUE(FakeTools::write_new_text(clip, "this is not a video\n"));
  auto info = analyze_media(real_tools(), clip, false);
  ASSERT_FALSE(info.has_value());
  // Only the part up to "failed: " is fixed, because what follows is FFmpeg's own wording and may
  // differ between its releases. The size check below still requires that some reason is given.
  const std::string failed = "notes.mp4: " + testing::real_tool("ffprobe").string() + " failed: ";
  EXPECT_TRUE(info.error().starts_with(failed)) << info.error();
  EXPECT_GT(info.error().size(), failed.size()) << info.error();
}

TEST(AnalyzeMedia, LinkNamedMp4ToBinIsRefused) {
  TempDir dir;
  testing::make_video(dir / "made.mp4", {"red"}, 1.0, 160, 90, false);
  // The clip is made as .mp4 and renamed afterwards, because ffmpeg picks the container from the
  // output's extension and has none for .bin.
  std::filesystem::rename(dir / "made.mp4", dir / "clip.bin");
  // Same content under an accepted name proves the refusal comes from the link's target.
  ASSERT_EQ(::link((dir / "clip.bin").c_str(), (dir / "same.mp4").c_str()), 0);
  // A hard link is a full name of the file, so resolving the path leaves same.mp4 as it is. The
  // symbolic link made next resolves to clip.bin and is judged by that name.
  ASSERT_TRUE(analyze_media(real_tools(), dir / "same.mp4", false).has_value());
  std::filesystem::create_symlink(dir / "clip.bin", dir / "clip.mp4");
  auto info = analyze_media(real_tools(), dir / "clip.mp4", false);
  ASSERT_FALSE(info.has_value());
  EXPECT_EQ(info.error(), "clip.mp4: Choose a local MOV, MP4 or M4V file");
}

TEST(AnalyzeMedia, LinkToAnAcceptedNameIsResolved) {
  TempDir dir;
  testing::make_video(dir / "real.mov", {"red"}, 1.0, 160, 90, false);
  std::filesystem::create_symlink(dir / "real.mov", dir / "alias.bin");
  // The reverse of the previous test: alias.bin would be refused by its own name, but the target's
  // name decides. The returned path is the target's too, so later steps do not depend on the link.
  auto info = analyze_media(real_tools(), dir / "alias.bin", false);
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_EQ(info->path, std::filesystem::canonical(dir / "real.mov"));
}

TEST(AnalyzeMedia, ExtensionTable) {
  TempDir dir;
  const auto source = dir / "source.mp4";
  testing::make_video(source, {"red"}, 1.0, 160, 90, false);
  struct Row {
    const char* name;
    bool accepted;
  };
  const Row rows[] = {{"a.MOV", true},    {"b.Mp4", true},    {"c.m4v", true}, {"d.mkv", false},
                      {"e.mpeg4", false}, {"none", false}};
  for (const auto& row : rows) {
    // Each row is a byte-for-byte copy of one valid clip, so the name is the only thing that can
    // change the outcome.
    std::filesystem::copy_file(source, dir / row.name);
    auto info = analyze_media(real_tools(), dir / row.name, false);
    EXPECT_EQ(info.has_value(), row.accepted) << row.name << ": " << (info ? "" : info.error());
    // The second condition matters when a row is wrongly accepted: the check above has then
    // already reported it, and reading error() from a result that holds a value would be
    // undefined.
    if (!row.accepted && !info) {
      EXPECT_EQ(info.error(), std::string(row.name) + ": " + CHOOSE_MEDIA_FILE) << row.name;
    }
  }
  // A folder may carry an accepted extension, so the test for a regular file has to catch it
  // before ffprobe is started.
  std::filesystem::create_directory(dir / "x.mp4");
  auto folder = analyze_media(real_tools(), dir / "x.mp4", false);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error(), std::string("x.mp4: ") + CHOOSE_MEDIA_FILE);
}

TEST(AnalyzeMedia, MissingFileGivesTheSystemsText) {
  TempDir dir;
  auto info = analyze_media(real_tools(), dir / "gone.mp4", false);
  ASSERT_FALSE(info.has_value());
  // The name is acceptable, but resolving the path comes first and fails, so the user reads the
  // system's reason and not CHOOSE_MEDIA_FILE.
  EXPECT_EQ(info.error(), "gone.mp4: No such file or directory (os error 2)");
}

// Text lists under a media name would make FFmpeg open the files they name, and
// wait forever on one that names a FIFO with no writer.
TEST(AnalyzeMedia, PlaylistsNamedMp4AreRefusedBeforeTheyOpenAnything) {
  TempDir dir;
  testing::make_video(dir / "real.mp4", {"red"}, 1.0, 160, 90, false);
  // Opening a FIFO for reading blocks until something opens it for writing, and nothing here does.
  // Any attempt to open it therefore shows up as a hang.
  ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0600), 0);
  struct Row {
    const char* name;
    std::string text;  // empty: the FIFO itself
  };
  // The lists name real.mp4 or pipe.mp4, which lie beside them. The real.mp4 rows would succeed if
  // FFmpeg followed the list, and the pipe.mp4 rows would hang. The last row passes the FIFO
  // directly, and it is refused as not being a regular file.
  const Row rows[] = {
      {"concat.mp4", "ffconcat version 1.0\nfile 'real.mp4'\n"},
      {"concat-fifo.mov", "ffconcat version 1.0\nfile 'pipe.mp4'\n"},
      {"playlist.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nreal.mp4\n#EXT-X-ENDLIST\n"},
      {"playlist-fifo.m4v", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\npipe.mp4\n#EXT-X-ENDLIST\n"},
      {"pipe.mp4", ""},
  };
  for (const Row& row : rows) {
    // The FIFO's row must not be written: opening it for writing would block this thread before
    // the watchdog exists.
    if (!row.text.empty()) {
      ASSERT_TRUE(FakeTools::write_new_text(dir / row.name, row.text)) << row.name;
    }
    // Should the FIFO's reader ever block, a writer of our own releases it so the test ends and fails.
    std::mutex lock;
    std::condition_variable done_signal;
    bool done = false, released = false;
    std::thread watchdog([&] {
      std::unique_lock guard(lock);
      // The predicate covers both a spurious wake-up and an analysis that ends before this thread
      // starts waiting. A true result means it finished in time; false means 30 seconds passed
      // without it.
      if (done_signal.wait_for(guard, std::chrono::seconds(30), [&] { return done; })) return;
      released = true;
      // On Linux, opening a FIFO for both reading and writing does not wait for another party, so
      // the watchdog itself cannot get stuck. The open write end lets a blocked reader continue.
      UniqueFd writer(::open((dir / "pipe.mp4").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    });
    auto info = analyze_media(real_tools(), dir / row.name, false);
    {
      // Set under the lock so that the change cannot fall between the watchdog's check of the
      // predicate and its going to sleep, where the notification would be lost.
      std::lock_guard guard(lock);
      done = true;
    }
    done_signal.notify_all();
    // Joined before any ASSERT can leave the loop body, because destroying a thread that is still
    // joinable ends the whole program. After the join, released can be read without the lock.
    watchdog.join();
    EXPECT_FALSE(released) << row.name << " hung";
    ASSERT_FALSE(info.has_value()) << row.name;
    EXPECT_EQ(info.error(), std::string(row.name) + ": " + CHOOSE_MEDIA_FILE) << row.name;
  }
}

// Phone footage: the program must not assume a frame rate, size, orientation or bit depth.
TEST(AnalyzeMedia, PhoneFootageMeasures) {
  TempDir dir;
  struct Row {
    const char* name;
    std::vector<std::string> arguments;  // to ffmpeg, before the output path
    double duration;
  };
  // The vfr row keeps the first 30 frames at 30 a second and spaces the rest at 12 a second. The
  // source has 90 frames, so the last one, N = 89, starts at 1 + 59/12, about 5.92 seconds.
  const std::vector<Row> rows = {
      {"fps25.mp4", {"-f", "lavfi", "-i", "testsrc2=s=160x90:r=25:d=2", "-c:v", "libx264", "-preset", "ultrafast"}, 2},
      {"fps50.mov", {"-f", "lavfi", "-i", "testsrc2=s=160x90:r=50:d=2", "-c:v", "libx264", "-preset", "ultrafast"}, 2},
      {"fps60.m4v", {"-f", "lavfi", "-i", "testsrc2=s=160x90:r=60:d=2", "-c:v", "libx264", "-preset", "ultrafast"}, 2},
      {"vfr.mp4",
       {"-f", "lavfi", "-i", "testsrc2=s=160x90:r=30:d=3", "-vf", "setpts='if(lt(N,30),N/30,1+(N-30)/12)/TB'",
        "-fps_mode", "vfr", "-c:v", "libx264", "-preset", "ultrafast"},
       5.933},
      {"hevc10.mov",
       {"-f", "lavfi", "-i", "testsrc2=s=160x90:r=30:d=2", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt",
        "yuv420p10le", "-tag:v", "hvc1", "-x265-params", "log-level=error", "-c:a", "aac"},
       2},
  };
  for (const auto& row : rows) {
    auto out = dir / row.name;
    auto arguments = row.arguments;
    // ffmpeg applies options to the file named after them, so the output path has to come last.
    arguments.push_back(out.string());
    testing::ffmpeg_generate(arguments);
  }
  // Portrait with rotation metadata: a landscape picture whose display matrix turns it upright.
  testing::make_video(dir / "portrait-plain.mp4", {"red", "blue"}, 1.0);
  // The streams are copied and not encoded again, so the pictures stay the same and only the
  // container and its metadata change. The plain clip is merely the source and is not in the list
  // of names checked below.
  testing::ffmpeg_generate({"-i", (dir / "portrait-plain.mp4").string(), "-c", "copy", "-metadata:s:v:0",
                            "rotate=90", (dir / "portrait-rotated.mov").string()});
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row.name);
  names.push_back("portrait-rotated.mov");

  for (const auto& name : names) {
    for (bool is_reference : {true, false}) {
      auto info = analyze_media(real_tools(), dir / name, is_reference);
      ASSERT_TRUE(info.has_value()) << name << " reference " << is_reference << ": " << info.error();
      // One pair of limits serves all the clips: most last about 2 seconds, and the variable-rate
      // one ends just short of 6.
      EXPECT_GT(info->duration, 1.9) << name;
      EXPECT_LT(info->duration, 6.1) << name;
      // front() and back() are undefined on an empty vector, so the size is required first.
      ASSERT_GE(info->boundaries.size(), 2u) << name;
      EXPECT_EQ(info->boundaries.front(), 0.0) << name;
      EXPECT_EQ(info->boundaries.back(), info->duration) << name;
      // The number of cuts is left open, since the test pattern moves all the time. What must hold
      // is strict order: two equal boundaries would make a shot of no length.
      for (std::size_t i = 1; i < info->boundaries.size(); ++i)
        EXPECT_LT(info->boundaries[i - 1], info->boundaries[i]) << name << " boundary " << i;
    }
  }
}

TEST(AnalyzeMedia, ColourTagsOfRealClips) {
  TempDir dir;
  struct Row {
    const char* name;
    std::vector<std::string> arguments;  // to ffmpeg, before the output path
    ColourTags colour;
  };
  // The untagged clip must come back with four empty strings and not with guessed values. The last
  // row passes no -color_range, yet expects "pc", because the yuvj420p pixel format itself means
  // full range.
  const std::vector<Row> rows = {
      {"untagged.mp4", {"-f", "lavfi", "-i", "testsrc2=s=160x90:r=30:d=1", "-c:v", "libx264", "-preset", "ultrafast"},
       {}},
      {"hlg.mov",
       {"-f", "lavfi", "-i", "testsrc2=s=160x96:r=30:d=1", "-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt",
        "yuv420p10le", "-x265-params", "log-level=error", "-colorspace", "bt2020nc", "-color_primaries", "bt2020",
        "-color_trc", "arib-std-b67", "-color_range", "tv"},
       {"tv", "bt2020nc", "arib-std-b67", "bt2020"}},
      {"full-range-601.mp4",
       {"-f", "lavfi", "-i", "testsrc2=s=160x90:r=30:d=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
        "yuvj420p", "-colorspace", "smpte170m", "-color_primaries", "smpte170m", "-color_trc", "smpte170m"},
       {"pc", "smpte170m", "smpte170m", "smpte170m"}},
  };
  for (const Row& row : rows) {
    auto arguments = row.arguments;
    arguments.push_back((dir / row.name).string());
    testing::ffmpeg_generate(arguments);
    auto info = analyze_media(real_tools(), dir / row.name, false);
    ASSERT_TRUE(info.has_value()) << row.name << ": " << info.error();
    EXPECT_EQ(info->colour, row.colour) << row.name;
  }
}

TEST(AnalyzeMedia, RotatedPortraitCutIsFound) {
  TempDir dir;
  // Two one-second colours give a single join at 1.0, so exactly three boundaries are expected.
  testing::make_video(dir / "plain.mp4", {"red", "blue"}, 1.0, 160, 90, false);
  testing::ffmpeg_generate({"-i", (dir / "plain.mp4").string(), "-c", "copy", "-metadata:s:v:0", "rotate=90",
                            (dir / "rotated.mov").string()});
  auto info = analyze_media(real_tools(), dir / "rotated.mov", true);
  ASSERT_TRUE(info.has_value()) << info.error();
  ASSERT_EQ(info->boundaries.size(), 3u);
  // Analysed as a reference, whose frames are scored at 30 a second, so the cut may be off by one
  // such frame plus a little for rounding.
  EXPECT_NEAR(info->boundaries[1], 1.0, 1.0 / 30 + 1e-6);
}

}  // namespace
}  // namespace kadrel
