// Real ffmpeg on footage people shoot: anamorphic pixels, long-held frames, HDR and
// mixed colour standards, odd frame rates, and run folders whose names read as URLs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "copy/platforms.h"
#include "system/files.h"
#include "media/probe.h"
#include "media/render.h"
#include "media/verify.h"
#include "test_support.h"

namespace kadrel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

ToolRunner tools() { return ToolRunner({"/usr/bin"}); }

// Runs /usr/bin/<program> with exactly these arguments (none of the runner's own).
ToolExit run_direct(const std::string& program, std::vector<std::string> arguments) {
  ToolCommand command{"/usr/bin/" + program, std::move(arguments)};
  auto exit = start_and_wait(command);
  EXPECT_TRUE(exit.has_value()) << program << ": " << exit.error();
  if (!exit) return {};
  EXPECT_TRUE(exit->succeeded()) << program << " failed: " << exit->standard_error;
  return std::move(*exit);
}

// Six saturated patches side by side (32 × 96 each): red, green, blue, yellow, cyan, magenta.
constexpr int PATCHES = 6;
constexpr int PATCH_WIDTH = 32;
constexpr int PATCH_HEIGHT = 96;
std::string patches_source(double seconds) {
  const char* colours[PATCHES] = {"0xBF0000", "0x00BF00", "0x0000BF", "0xBFBF00", "0x00BFBF", "0xBF00BF"};
  std::string graph;
  for (int i = 0; i < PATCHES; ++i)
    graph += "color=c=" + std::string(colours[i]) + ":s=" + std::to_string(PATCH_WIDTH) + "x" +
             std::to_string(PATCH_HEIGHT) + ":r=30:d=" + std::to_string(seconds) + "[p" + std::to_string(i) + "];";
  for (int i = 0; i < PATCHES; ++i) graph += "[p" + std::to_string(i) + "]";
  return graph + "hstack=" + std::to_string(PATCHES);
}

// The footage, each clip made on first use and kept for the rest of this test process.
const fs::path& footage(const std::string& name) {
  static TempDir folder;
  static std::map<std::string, fs::path> made;
  if (auto it = made.find(name); it != made.end()) return it->second;

  const std::string tone = "sine=frequency=1000:sample_rate=48000:duration=";
  const std::vector<std::string> x264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
  const std::vector<std::string> x265 = {"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le",
                                         "-x265-params", "log-level=error", "-tag:v", "hvc1"};
  // Patches moved from BT.709 SDR into an HDR signal, as a phone would record them.
  auto hdr = [&](const char* transfer) {
    std::vector<std::string> args = {
        "-filter_complex",
        patches_source(2) + ",format=gbrpf32le,zscale=tin=bt709:t=" + std::string(transfer) +
            ":pin=bt709:p=bt2020:npl=100,zscale=m=bt2020nc:r=tv,format=yuv420p10le[v]",
        "-map", "[v]"};
    args.insert(args.end(), x265.begin(), x265.end());
    args.insert(args.end(), {"-colorspace", "bt2020nc", "-color_primaries", "bt2020", "-color_trc", transfer,
                             "-color_range", "tv"});
    return args;
  };
  auto with_tone = [&](const std::string& video, double seconds, std::vector<std::string> extra) {
    std::vector<std::string> args = {"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", tone + std::to_string(seconds),
                                     "-map", "0:v", "-map", "1:a", "-c:a", "aac"};
    args.insert(args.end(), x264.begin(), x264.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };

  std::vector<std::string> args;
  if (name == "slow.mp4") {
    // 0.2 fps: red, green, blue and yellow, each frame on screen for 5 s.
    args = with_tone("color=s=160x90:r=0.2:d=20,geq=r='if(lt(T,5)+gte(T,15),255,0)':"
                     "g='if(lt(T,5),0,if(lt(T,10),128,if(lt(T,15),0,255)))':b='if(between(T,10,14),255,0)'",
                     20, {});
  } else if (name == "held.mp4") {
    // 2 s of red at 30 fps, one green frame held for 5 s, then 2 s of blue at 30 fps.
    args = with_tone("color=s=160x90:r=30:d=9,geq=r='if(lt(T,2),255,0)':g='if(between(T,2,6.99),128,0)':"
                     "b='if(gte(T,7),255,0)',select='lt(t,2)+gte(t,7)+eq(n,60)'",
                     9, {"-fps_mode", "vfr"});
  } else if (name == "anamorphic.mp4" || name == "square-4x3.mp4") {
    // 480 × 360 stored; with 4:3 pixels that is a 16:9 picture, with square ones 4:3.
    const std::string sar = name == "anamorphic.mp4" ? "4/3" : "1";
    args = with_tone("color=c=gray:s=480x360:r=30:d=2,setsar=" + sar, 2, {});
  } else if (name == "hlg.mp4") {
    args = hdr("arib-std-b67");
  } else if (name == "pq.mp4") {
    args = hdr("smpte2084");
  } else if (name == "sdr601.mp4") {
    // Full-range BT.601 pixels, as some cameras and phones' JPEG-style encoders write.
    args = {"-filter_complex", patches_source(2) + ",scale=out_color_matrix=bt601:out_range=pc,format=yuvj420p[v]",
            "-map", "[v]", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuvj420p", "-colorspace",
            "smpte170m", "-color_range", "pc"};
  } else if (name == "tone25.mp4") {
    args = with_tone("testsrc2=s=160x90:r=25:d=6", 6, {});
  } else if (name == "tone60.mp4") {
    args = with_tone("testsrc2=s=160x90:r=60:d=6", 6, {});
  } else if (name == "tone-vfr.mp4") {
    // 30 fps for a second, then 12 fps, then 50 fps: no two stretches share a rate.
    args = with_tone("testsrc2=s=160x90:r=30:d=6,setpts='if(lt(N,30),N/30,if(lt(N,60),1+(N-30)/12,3.5+(N-60)/50))/TB'",
                     6, {"-fps_mode", "vfr"});
  } else {
    ADD_FAILURE() << "no recipe for " << name;
  }
  const fs::path path = folder / name;
  args.push_back(path.string());
  testing::ffmpeg_generate(args);
  return made.emplace(name, path).first->second;
}

MediaInfo analysed(const std::string& name) {
  auto info = analyze_media(tools(), footage(name), false);
  EXPECT_TRUE(info.has_value()) << name << ": " << info.error();
  return info.value_or(MediaInfo{});
}

// Renders the plan into `folder` (created here) and checks the draft as the run does.
fs::path render_verified(const fs::path& folder, const Platform& platform, const std::vector<MediaInfo>& clips,
                         const std::vector<Shot>& plan) {
  EXPECT_TRUE(create_folder(folder).has_value()) << folder;
  auto joined = render_draft(tools(), folder, platform, clips, plan);
  EXPECT_TRUE(joined.has_value()) << platform.name << ": " << joined.error();
  if (!joined) return {};
  auto verified = verify_render(tools(), *joined, platform.width, platform.height, plan_seconds(plan));
  EXPECT_TRUE(verified.has_value()) << platform.name << ": " << verified.error();
  return *joined;
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Pixels of frame `frame` of a file, as 8-bit RGB read with the given matrix and range.
std::vector<unsigned char> frame_rgb(const fs::path& file, int frame, const std::string& matrix = "bt709",
                                     const std::string& range = "tv", const std::string& extra_filter = "") {
  const std::string read = "scale=in_color_matrix=" + matrix + ":in_range=" + range + ",format=rgb24";
  const ToolExit exit =
      run_direct("ffmpeg", {"-nostdin", "-v", "error", "-i", file.string(), "-vf",
                            (extra_filter.empty() ? "" : extra_filter + ",") + "select=eq(n\\," +
                                std::to_string(frame) + ")," + read,
                            "-frames:v", "1", "-f", "rawvideo", "pipe:1"});
  return {exit.standard_output.begin(), exit.standard_output.end()};
}

Rgb pixel(const std::vector<unsigned char>& rgb, int width, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  if (at + 2 >= rgb.size()) {
    ADD_FAILURE() << "pixel " << x << "," << y << " outside a picture of " << rgb.size() << " bytes";
    return {};
  }
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

double hue_degrees(Rgb c) {
  const double r = c.r, g = c.g, b = c.b;
  return std::fmod(std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / std::numbers::pi + 360, 360);
}

double hue_distance(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

std::string show(Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

nlohmann::json probe_streams(const fs::path& file, const std::string& entries) {
  const ToolExit exit = run_direct("ffprobe", {"-v", "error", "-show_entries", entries, "-of", "json", file.string()});
  return nlohmann::json::parse(exit.standard_output.empty() ? "{}" : exit.standard_output);
}

// ---- Picture shape ----

// The fit inside a canvas, as the shot chain writes it, applied by FFmpeg itself.
TEST(RenderFootage, FitSizesTable) {
  struct Row {
    int width, height;
    const char* sar;
    std::uint32_t canvas_width, canvas_height;
    int fit_width, fit_height;  // 0: the old stored-pixel fit gives the size
  };
  const Row rows[] = {
      // Square pixels land exactly where scale's own aspect keeping put them.
      {160, 90, "1", 1080, 1920, 0, 0},    {160, 90, "1", 1080, 1350, 0, 0}, {160, 90, "1", 1920, 1080, 0, 0},
      {333, 199, "1", 1280, 720, 0, 0},    {333, 199, "1", 1080, 1920, 0, 0}, {1080, 1920, "1", 1920, 1080, 0, 0},
      {1080, 1920, "1", 1080, 1350, 0, 0}, {3840, 2160, "1", 1080, 1350, 0, 0}, {640, 480, "1", 1920, 1080, 0, 0},
      {101, 77, "1", 1280, 720, 0, 0},
      // Anamorphic pictures fit by their display shape.
      {960, 720, "4/3", 1920, 1080, 1920, 1080},  // HDV-like: a 16:9 picture
      {960, 720, "4/3", 1080, 1920, 1080, 608},
      {720, 480, "32/27", 1920, 1080, 1920, 1080},  // NTSC widescreen DV
      {720, 576, "16/15", 1280, 720, 960, 720},     // PAL 4:3 DV
      {1440, 1080, "4/3", 1080, 1350, 1080, 608},
  };
  for (const Row& row : rows) {
    const std::string chain = canvas_filter(row.canvas_width, row.canvas_height);
    const std::size_t from = chain.find("scale=");
    const std::size_t to = chain.find(",pad=");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << chain;
    const std::string fit = chain.substr(from, to - from);
    const std::string old_fit = "scale=" + std::to_string(row.canvas_width) + ":" + std::to_string(row.canvas_height) +
                                ":force_original_aspect_ratio=decrease:force_divisible_by=2";
    const std::string source = "color=s=" + std::to_string(row.width) + "x" + std::to_string(row.height) +
                               ":d=0.1,setsar=" + row.sar + ",split[a][b];";
    const ToolExit exit = run_direct(
        "ffprobe", {"-v", "error", "-f", "lavfi", "-i", source + "[a]" + fit + "[out0];[b]" + old_fit + "[out1]",
                    "-show_entries", "stream=width,height", "-of", "csv=p=0"});
    std::string expected_new = std::to_string(row.fit_width) + "," + std::to_string(row.fit_height);
    const std::string& sizes = exit.standard_output;
    const std::string new_size = sizes.substr(0, sizes.find('\n'));
    const std::string old_size = sizes.substr(sizes.find('\n') + 1, sizes.rfind('\n') - sizes.find('\n') - 1);
    const std::string where = std::to_string(row.width) + "x" + std::to_string(row.height) + " sar " + row.sar +
                              " on " + std::to_string(row.canvas_width) + "x" + std::to_string(row.canvas_height);
    EXPECT_EQ(new_size, row.fit_width == 0 ? old_size : expected_new) << where << " (" << sizes << ")";
  }
}

TEST(RenderFootage, AnamorphicPictureFillsTheYouTubeCanvas) {
  struct Row {
    const char* clip;
    const char* crop;  // what crop detection finds on the joined draft
  };
  const Row rows[] = {
      {"anamorphic.mp4", "crop=1920:1080:0:0"},
      {"square-4x3.mp4", "crop=1440:1080:240:0"},  // a 4:3 picture keeps its side bars
  };
  for (const Row& row : rows) {
    TempDir out;
    const fs::path joined =
        render_verified(out / "YouTube", *find_platform("YouTube"), {analysed(row.clip)}, {{0, 0.2, 1.0}});
    const ToolExit exit = run_direct("ffmpeg", {"-nostdin", "-v", "info", "-i", joined.string(), "-vf",
                                                "cropdetect=limit=24:round=2:reset=0", "-f", "null", "-"});
    const std::string& log = exit.standard_error;
    const std::size_t last = log.rfind("crop=");
    ASSERT_NE(last, std::string::npos) << log;
    EXPECT_EQ(log.substr(last, log.find_first_of(" \n", last) - last), row.crop) << row.clip;
  }
}

// ---- Frames held a long time ----

TEST(RenderFootage, HeldFramesReachEveryShotOnEveryCanvas) {
  const std::vector<MediaInfo> clips = {analysed("slow.mp4"), analysed("held.mp4")};
  // In-points between two frames, after the last frame, inside and at the end of a hold.
  const std::vector<Shot> plan = {{0, 6.0, 1.0}, {0, 16.2, 1.5}, {1, 3.0, 1.2}, {1, 6.5, 1.0}, {0, 0, 0.45}};
  struct Colour {
    const char* name;
    Rgb rgb;
  };
  const Colour red{"red", {255, 0, 0}}, green{"green", {0, 128, 0}}, blue{"blue", {0, 0, 255}},
      yellow{"yellow", {255, 255, 0}};
  struct Expect {
    Colour first, last;
  };
  const Expect per_shot[] = {{green, green}, {yellow, yellow}, {green, green}, {green, blue}, {red, red}};
  const std::vector<FrameSpan> spans = timeline_spans(plan);

  for (const Platform& platform : PLATFORMS) {
    TempDir out;
    const fs::path folder = out / std::string(platform.name);
    render_verified(folder, platform, clips, plan);
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const fs::path shot = folder / shot_file_name(i);
      const int frames = static_cast<int>(spans[i].count());
      for (auto [frame, colour] : {std::pair{0, per_shot[i].first}, std::pair{frames - 1, per_shot[i].last}}) {
        const Rgb seen = pixel(frame_rgb(shot, frame), static_cast<int>(platform.width), platform.width / 2,
                               platform.height / 2);
        const bool near = std::abs(seen.r - colour.rgb.r) < 24 && std::abs(seen.g - colour.rgb.g) < 24 &&
                          std::abs(seen.b - colour.rgb.b) < 24;
        EXPECT_TRUE(near) << platform.name << " " << shot.filename() << " frame " << frame << ": expected "
                          << colour.name << ", got " << show(seen);
      }
    }
  }
}

// ---- Run folders FFmpeg would read as URLs ----

TEST(RenderFootage, FoldersWithUrlCharactersJoin) {
  const std::vector<MediaInfo> clips = {analysed("tone25.mp4")};
  for (const char* name : {"Client #2?", "it's #1", "why?"}) {
    TempDir out;
    const fs::path folder = out / name / "X";
    ASSERT_TRUE(create_folder(out / name).has_value());
    const fs::path joined = render_verified(folder, *find_platform("X"), clips, {{0, 0.5, 0.8}, {0, 2.0, 0.7}});
    EXPECT_EQ(joined, folder / "X.mp4") << name;
    EXPECT_TRUE(testing::read_file(folder / "sequence.ffconcat").starts_with("file 'file:/")) << name;
  }
}

// ---- Colour ----

TEST(RenderFootage, HdrPatchesKeepTheirHue) {
  struct Row {
    const char* clip;
  };
  for (const Row row : {Row{"hlg.mp4"}, Row{"pq.mp4"}}) {
    TempDir out;
    const Platform& platform = *find_platform("X");
    render_verified(out / "X", platform, {analysed(row.clip)}, {{0, 0.5, 1.0}});
    const std::vector<unsigned char> draft = frame_rgb(out / "X" / "shot-00.mp4", 0);
    // FFmpeg's own tone-mapping of the source, reading its colour from the frames, and
    // a plain pixel-format conversion (the washed-out picture) for contrast.
    const std::vector<unsigned char> reference =
        frame_rgb(footage(row.clip), 15, "bt709", "tv",
                  "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
                  "zscale=t=bt709:m=bt709:r=tv,format=yuv420p");
    const std::vector<unsigned char> plain = frame_rgb(footage(row.clip), 15, "bt709", "tv", "format=yuv420p");
    // 192 × 96 patches fill the 1280 × 720 canvas's width: 1280 × 640, 40 rows of black above.
    double plain_worst = 0;
    for (int p = 0; p < PATCHES; ++p) {
      const Rgb want = pixel(reference, PATCHES * PATCH_WIDTH, PATCH_WIDTH * p + PATCH_WIDTH / 2, PATCH_HEIGHT / 2);
      const Rgb got = pixel(draft, 1280, 1280 * (2 * p + 1) / (2 * PATCHES), 360);
      const Rgb washed = pixel(plain, PATCHES * PATCH_WIDTH, PATCH_WIDTH * p + PATCH_WIDTH / 2, PATCH_HEIGHT / 2);
      EXPECT_LE(hue_distance(hue_degrees(got), hue_degrees(want)), 5.0)
          << row.clip << " patch " << p << ": " << show(got) << " against " << show(want);
      // Brightest and darkest channel within a few levels: the darkest is what a washed-out
      // picture raises, and in levels the encode's noise near black is told apart from that.
      EXPECT_NEAR(std::max({got.r, got.g, got.b}), std::max({want.r, want.g, want.b}), 12)
          << row.clip << " patch " << p << ": " << show(got) << " against " << show(want);
      EXPECT_NEAR(std::min({got.r, got.g, got.b}), std::min({want.r, want.g, want.b}), 12)
          << row.clip << " patch " << p << ": " << show(got) << " against " << show(want);
      plain_worst = std::max(plain_worst, hue_distance(hue_degrees(washed), hue_degrees(want)));
    }
    // The patches are ones a missing tone-mapping visibly spoils.
    EXPECT_GT(plain_worst, 15.0) << row.clip;
  }
}

TEST(RenderFootage, MixedDraftDeclaresBt709InEveryFile) {
  const std::vector<MediaInfo> clips = {analysed("tone25.mp4"), analysed("sdr601.mp4"), analysed("hlg.mp4"),
                                        analysed("pq.mp4")};
  const std::vector<Shot> plan = {{0, 0.5, 0.6}, {1, 0.3, 0.5}, {2, 0.2, 0.7}, {3, 0.4, 0.5}, {0, 3.0, 0.4}};
  TempDir out;
  const fs::path joined = render_verified(out / "X", *find_platform("X"), clips, plan);
  std::vector<fs::path> files;
  for (std::size_t i = 0; i < plan.size(); ++i) files.push_back(out / "X" / shot_file_name(i));
  files.push_back(joined);
  for (const fs::path& file : files) {
    const nlohmann::json probed =
        probe_streams(file, "stream=codec_type,pix_fmt,color_range,color_space,color_transfer,color_primaries");
    const nlohmann::json* video = nullptr;
    if (probed.contains("streams") && probed["streams"].is_array())
      for (const auto& stream : probed["streams"])
        if (stream.is_object() && stream.value("codec_type", "") == "video") video = &stream;
    ASSERT_NE(video, nullptr) << file << ": " << probed.dump();
    EXPECT_EQ(video->value("pix_fmt", ""), "yuv420p") << file;
    EXPECT_EQ(video->value("color_range", ""), "tv") << file;
    EXPECT_EQ(video->value("color_space", ""), "bt709") << file;
    EXPECT_EQ(video->value("color_transfer", ""), "bt709") << file;
    EXPECT_EQ(video->value("color_primaries", ""), "bt709") << file;
  }
  // The full-range BT.601 shot looks as its source does: converted, not merely relabelled.
  const std::vector<unsigned char> source = frame_rgb(footage("sdr601.mp4"), 9, "bt601", "pc");
  const std::vector<unsigned char> shot = frame_rgb(out / "X" / shot_file_name(1), 0);
  for (int p = 0; p < PATCHES; ++p) {
    const Rgb want = pixel(source, PATCHES * PATCH_WIDTH, PATCH_WIDTH * p + PATCH_WIDTH / 2, PATCH_HEIGHT / 2);
    const Rgb got = pixel(shot, 1280, 1280 * (2 * p + 1) / (2 * PATCHES), 360);
    EXPECT_TRUE(std::abs(got.r - want.r) <= 8 && std::abs(got.g - want.g) <= 8 && std::abs(got.b - want.b) <= 8)
        << "patch " << p << ": " << show(got) << " against " << show(want);
  }
}

// ---- Sound up to every cut ----

// The joined draft's audio as 48 kHz stereo float samples.
std::vector<float> draft_audio(const fs::path& file) {
  const ToolExit exit = run_direct("ffmpeg", {"-nostdin", "-v", "error", "-i", file.string(), "-map", "0:a:0", "-f",
                                              "f32le", "-ar", "48000", "-ac", "2", "pipe:1"});
  std::vector<float> samples(exit.standard_output.size() / sizeof(float));
  std::memcpy(samples.data(), exit.standard_output.data(), samples.size() * sizeof(float));
  return samples;
}

// The longest run of stereo samples where both channels are near zero, in [begin, end).
std::int64_t longest_silence(const std::vector<float>& stereo, std::int64_t begin, std::int64_t end) {
  std::int64_t longest = 0, run = 0;
  end = std::min<std::int64_t>(end, static_cast<std::int64_t>(stereo.size() / 2));
  for (std::int64_t i = std::max<std::int64_t>(begin, 0); i < end; ++i) {
    const bool quiet = std::fabs(stereo[static_cast<std::size_t>(2 * i)]) < 0.002f &&
                       std::fabs(stereo[static_cast<std::size_t>(2 * i + 1)]) < 0.002f;
    run = quiet ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

TEST(RenderFootage, ContinuousToneHasNoSilenceAtJoins) {
  // Planned lengths off the 30 fps grid, so each shot's rendered length differs from them.
  const std::vector<Shot> plan = {{0, 0.3, 1.02}, {0, 2.1, 0.81}, {0, 1.05, 0.9}, {0, 4.0, 1.11}, {0, 3.3, 0.55}};
  const std::vector<FrameSpan> spans = timeline_spans(plan);
  for (const char* name : {"tone25.mp4", "tone60.mp4", "tone-vfr.mp4"}) {
    TempDir out;
    const fs::path joined = render_verified(out / "X", *find_platform("X"), {analysed(name)}, plan);
    const std::vector<float> audio = draft_audio(joined);
    ASSERT_GE(audio.size() / 2, static_cast<std::size_t>(spans.back().end * SAMPLES_PER_FRAME - 1024)) << name;
    for (std::size_t i = 1; i < spans.size(); ++i) {
      const std::int64_t cut = spans[i].start * SAMPLES_PER_FRAME;
      // 1 ms is 48 samples; look 40 ms either side of the cut.
      EXPECT_LE(longest_silence(audio, cut - 1920, cut + 1920), 48) << name << " cut " << i;
    }
  }
}

}  // namespace
}  // namespace kadrel
