/*
 * Checks how a plan of shots becomes a rendered draft: shot lengths are rounded onto a 30 fps
 * grid, and the resulting frame spans set the picture length, the sample count and the ffmpeg
 * arguments of each shot. The first tests compare exact argument and filter texts, the middle ones
 * run drafts against a shell script that logs its calls, and the last ones measure what real
 * ffmpeg produces. Shots may be encoded in any order or at once between begin_draft_render and
 * join_draft, because their sound meets in one scratch file at offsets fixed by the timeline. The
 * join then copies the pictures, encodes that collected sound once and follows the cut and
 * sequence lists.
 */
#include "media/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <thread>

#include <nlohmann/json.hpp>

#include "system/files.h"
#include "common/number_text.h"
#include "system/os_error.h"
#include "media/cut_list.h"
#include "media/loudness.h"
#include "media/probe.h"
#include "media_support.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;
// Called below as clip(path, seconds, has sound), so most tests describe their footage without
// probing a file.
constexpr auto clip = testing::media_of_one_scene;

TEST(RenderTest, TimelineFrameTable) {
  struct Row {
    double seconds;
    std::int64_t frame;
  };
  // The row 1e-12 s short of 1.5 frames must still give 2: a running sum of doubles can land just
  // under a half, and the cut must not slip a frame for it. The last row is a whole day, 86,400 ×
  // 30 frames.
  const Row rows[] = {
      {0, 0}, {2.52, 76}, {5.04, 151}, {7.3, 219}, {1.0 / 60, 1}, {0.05, 2}, {0.049, 1}, {1.5 / 30 - 1e-12, 2},
      {86400, 2592000},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(timeline_frame(rows[i].seconds), rows[i].frame) << "row " << i << " (" << rows[i].seconds << " s)";
}

// Spans are half-open and each starts where the one before ends, so a draft has neither gaps nor
// overlaps. In the rounding row the sums 0.35, 0.70 and 1.05 s are 10.5, 21 and 31.5 frames, hence
// cuts at 11, 21 and 32; rounding each length alone would give 33 frames.
TEST(RenderTest, TimelineSpansTable) {
  struct Row {
    const char* name;
    std::vector<Shot> plan;
    std::vector<FrameSpan> spans;
  };
  const std::vector<Row> rows = {
      {"a three-shot draft: 76, 75 and 68 frames",
       {{0, 9.036, 2.52}, {0, 1.036, 2.52}, {0, 5.218, 2.26}},
       {{0, 76}, {76, 151}, {151, 219}}},
      {"empty plan", {}, {}},
      {"one shot", {{3, 0, 0.4}}, {{0, 12}}},
      // Sums, not single lengths, are rounded: three 0.35 s shots give 11, 10 and 11 frames.
      {"rounding follows the running sum", {{0, 0, 0.35}, {0, 0, 0.35}, {0, 0, 0.35}},
       {{0, 11}, {11, 21}, {21, 32}}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<FrameSpan> spans = timeline_spans(rows[i].plan);
    EXPECT_EQ(spans, rows[i].spans) << "row " << i << " (" << rows[i].name << ")";
  }
  // 1,600 samples per frame: 121,600, 120,000 and 108,800 for the example.
  const std::vector<Shot> example = {{0, 9.036, 2.52}, {0, 1.036, 2.52}, {0, 5.218, 2.26}};
  // Each count is a whole number of frames, such as 76 × 1,600 = 121,600, so sound cut by samples
  // ends exactly where the picture does.
  const std::int64_t samples[] = {121600, 120000, 108800};
  const std::vector<FrameSpan> spans = timeline_spans(example);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(spans[i].count() * SAMPLES_PER_FRAME, samples[i]) << "shot " << i;
}

// The chain for a clip already in SDR BT.709 (or saying nothing about its colour).
const std::string SDR_CHAIN_1080x1350 =
    "fps=30:start_time=0,tpad=stop_mode=clone:stop=2,"
    "scale=w='trunc(min(1080,round(1350*iw*sar/ih))/2)*2':h='trunc(min(1350,round(1080*ih/(iw*sar)))/2)*2',"
    "pad=1080:1350:(ow-iw)/2:(oh-ih)/2:black,setsar=1,format=yuv420p,"
    "setparams=range=tv:color_primaries=bt709:color_trc=bt709:colorspace=bt709";

// Shot numbers are padded to two digits and simply grow wider from 100 on. Without colour tags
// canvas_filter gives the plain SDR chain, and without a gain the audio graph has no volume step.
TEST(RenderTest, ShotNamesAndFilterTexts) {
  EXPECT_EQ(shot_file_name(0), "shot-00.mp4");
  EXPECT_EQ(shot_file_name(9), "shot-09.mp4");
  EXPECT_EQ(shot_file_name(10), "shot-10.mp4");
  EXPECT_EQ(shot_file_name(23), "shot-23.mp4");
  EXPECT_EQ(shot_file_name(100), "shot-100.mp4");
  EXPECT_EQ(canvas_filter(1080, 1350), SDR_CHAIN_1080x1350);
  EXPECT_EQ(shot_audio_graph("1:a:0", 108800),
            "[1:a:0]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=stereo,apad,"
            "atrim=end_sample=108800,asplit[shot][pcm]");
}

// The parts of a 1280 × 720 canvas chain that every kind of source shares: the
// fit, the frame timing before it, and the padding and BT.709 tags after it.
constexpr const char* CANVAS_FIT =
    "w='trunc(min(1280,round(720*iw*sar/ih))/2)*2':h='trunc(min(720,round(1280*ih/(iw*sar)))/2)*2'";
// The clip is seeked without accurate trimming, so frames can arrive with times before the cut;
// start_time=0 drops those and puts the first frame at 0. The last picture is then repeated for
// two frames, so a source that ends slightly early still fills its span.
constexpr const char* CANVAS_HEAD = "fps=30:start_time=0,tpad=stop_mode=clone:stop=2,";
// Head ends and tail begins with a comma, so the tests can put any conversion step between them.
constexpr const char* CANVAS_TAIL =
    ",pad=1280:720:(ow-iw)/2:(oh-ih)/2:black,setsar=1,format=yuv420p,"
    "setparams=range=tv:color_primaries=bt709:color_trc=bt709:colorspace=bt709";

// Footage that is BT.709 already, or says nothing usable, is only scaled and tagged; other SDR is
// converted with zscale, and HLG or PQ goes through the tone-mapping table.
TEST(RenderTest, ColourDecidesTheFitAndConversionStage) {
  // The fit scales to the canvas edge reached first and rounds down to even sizes, which yuv420p
  // needs. A 256 × 96 picture on 1280 × 720 gives w = min(1280, 1920) = 1280 and h = min(720, 480)
  // = 480.
  const std::string fit = CANVAS_FIT, head = CANVAS_HEAD, tail = CANVAS_TAIL;
  const std::string tag_only = head + "scale=" + fit + tail;
  // The table's name is escaped for the filter's options, then for the graph.
  const fs::path lut = "/tmp/tone maps, 'a:b'/hlg.cube";
  // The comma matters only to the graph and gets one backslash. The colon is escaped for the
  // options and that backslash again for the graph, giving two; the quote needs escaping at both
  // levels, giving three. Spaces stay as they are.
  const std::string tone_map_tail =
      ":m=gbr:r=full,format=gbrpf32le,lut3d=file=/tmp/tone maps\\, \\\\\\'a\\\\:b\\\\\\'/hlg.cube,"
      "zscale=tin=linear:pin=bt709:t=bt709:p=bt709:m=bt709:r=tv,format=yuv420p";
  // The table is applied to full-range float RGB, and the second zscale reads its result as linear
  // light with BT.709 primaries before encoding it as limited-range BT.709.
  const std::string tone_mapped = head + "zscale=" + fit + ":f=bicubic:rin=limited:min=bt2020nc" + tone_map_tail + tail;
  // The output half of a plain SDR conversion is the same in every row; only the input names
  // before it differ.
  const std::string to_709 = ":t=bt709:m=bt709:p=bt709:r=tv,format=yuv420p";
  struct Row {
    const char* name;
    ColourTags colour;  // range, matrix, transfer, primaries
    std::string chain;
  };
  // What a clip leaves unsaid is taken as limited range and BT.709 once a conversion is needed, so
  // the PAL row changes min alone. The smpte170m and bt2020-10 curves have the same shape as
  // BT.709's and do not call for a conversion by themselves.
  const std::vector<Row> rows = {
      {"untagged", {}, tag_only},
      {"BT.709", {"tv", "bt709", "bt709", "bt709"}, tag_only},
      {"ffprobe's unknown", {"unknown", "unknown", "unknown", "unknown"}, tag_only},
      {"BT.709's curve under other names", {"tv", "bt709", "smpte170m", "bt709"}, tag_only},
      {"BT.709 with a 10-bit BT.2020 curve name", {"", "", "bt2020-10", ""}, tag_only},
      {"BT.601 SD",
       {"tv", "smpte170m", "smpte170m", "smpte170m"},
       head + "zscale=" + fit + ":f=bicubic:rin=limited:min=smpte170m:pin=smpte170m:tin=smpte170m" + to_709 + tail},
      {"full range, otherwise BT.709",
       {"pc", "bt709", "bt709", "bt709"},
       head + "zscale=" + fit + ":f=bicubic:rin=full:min=bt709:pin=bt709:tin=bt709" + to_709 + tail},
      {"PAL matrix only", {"", "bt470bg", "", ""},
       head + "zscale=" + fit + ":f=bicubic:rin=limited:min=bt470bg:pin=bt709:tin=bt709" + to_709 + tail},
      {"sRGB curve", {"", "", "iec61966-2-1", ""},
       head + "zscale=" + fit + ":f=bicubic:rin=limited:min=bt709:pin=bt709:tin=iec61966-2-1" + to_709 + tail},
      {"HLG phone clip", {"tv", "bt2020nc", "arib-std-b67", "bt2020"}, tone_mapped},
      {"PQ without matrix or primaries is BT.2020", {"", "", "smpte2084", ""}, tone_mapped},
      // Names outside the tables never reach the filter text.
      {"unlisted names count as unsaid", {"tv", "bt709,drawtext=text=x", "smpte240m", "bt709:x=1"}, tag_only},
  };
  // Every row is given the table, so the SDR rows also prove that a supplied table is ignored
  // unless the footage is HLG or PQ.
  for (const Row& row : rows) EXPECT_EQ(canvas_filter(1280, 720, row.colour, lut), row.chain) << row.name;
}

// The pixel format can overrule the colour tags, alpha adds a step before the conversion, and the
// field order adds one before the whole chain.
TEST(RenderTest, PixelLayoutDecidesRgbAlphaAndFields) {
  const std::string fit = CANVAS_FIT, head = CANVAS_HEAD, tail = CANVAS_TAIL;
  const std::string tag_only = head + "scale=" + fit + tail;
  // RGB has no YUV matrix and is read as full range, so this text is expected even where the row's
  // tags say tv, bt470bg or HLG.
  const std::string from_rgb =
      "zscale=" + fit + ":f=bicubic:rin=full:min=bt709:pin=bt709:tin=bt709:t=bt709:m=bt709:p=bt709:r=tv,format=yuv420p";
  // Multiplying the colours by their own alpha makes transparent areas black before the alpha is
  // dropped. It stands ahead of the scaling, so colours hidden under transparent pixels cannot
  // bleed into the edges.
  const std::string premultiply = "premultiply=inplace=1,";
  const ColourTags hlg{"tv", "bt2020nc", "arib-std-b67", "bt2020"};
  struct Row {
    const char* name;
    ColourTags colour;  // range, matrix, transfer, primaries
    PictureLayout picture;  // pixel format, field order
    std::string chain;
  };
  // The deinterlacer comes first because fps and scale would otherwise drop or blend frames that
  // still hold two fields. The second letter of the field order, the field shown first, sets the
  // parity: tb gives bff and bt gives tff. An empty or unknown order is treated as progressive.
  const std::vector<Row> rows = {
      {"YUV, progressive", {}, {"yuv420p", "progressive"}, tag_only},
      {"unsaid", {}, {"", ""}, tag_only},
      {"field order unknown", {}, {"yuv420p", "unknown"}, tag_only},
      {"QuickTime Animation", {}, {"rgb24", "progressive"}, head + from_rgb + tail},
      {"RGB whose tags claim a matrix and range", {"tv", "bt470bg", "", ""}, {"bgr0", ""}, head + from_rgb + tail},
      {"RGB tagged HLG is not tone-mapped", hlg, {"gbrp10le", ""}, head + from_rgb + tail},
      {"palette", {}, {"pal8", ""}, head + from_rgb + tail},
      {"PNG with alpha", {"pc", "", "", ""}, {"rgba", ""}, head + premultiply + from_rgb + tail},
      {"QuickTime Animation with alpha", {}, {"argb", ""}, head + premultiply + from_rgb + tail},
      {"planar RGB with alpha", {}, {"gbrap12le", ""}, head + premultiply + from_rgb + tail},
      {"ProRes 4444 with alpha", {}, {"yuva444p12le", "progressive"}, head + premultiply + "scale=" + fit + tail},
      {"DV", {}, {"yuv411p", "bb"}, "bwdif=mode=send_field:parity=bff:deint=all," + tag_only},
      {"HDV", {}, {"yuv420p", "tt"}, "bwdif=mode=send_field:parity=tff:deint=all," + tag_only},
      {"top coded first, bottom shown first", {}, {"yuv422p10le", "tb"},
       "bwdif=mode=send_field:parity=bff:deint=all," + tag_only},
      {"bottom coded first, top shown first", {}, {"yuv422p10le", "bt"},
       "bwdif=mode=send_field:parity=tff:deint=all," + tag_only},
  };
  for (const Row& row : rows)
    EXPECT_EQ(canvas_filter(1280, 720, row.colour, {}, row.picture), row.chain) << row.name;
  // The same HLG tags give opposite answers here: a YUV picture needs tone mapping, an RGB one
  // does not, which matches the chain expected above.
  EXPECT_TRUE(tone_map_signal(hlg, {"yuv420p10le", ""}).needed);
  EXPECT_FALSE(tone_map_signal(hlg, {"gbrp10le", ""}).needed);
}

// Compares the start of the argument list exactly, then looks up the length and the picture filter
// by their option names, so the options between them may change without breaking this test.
TEST(RenderTest, ShotArgumentsReadFromTheKeyframeAndWidenFilterThreadsForHdr) {
  // The two clips differ in colour and in sound: the first brings its own sound and needs the
  // table, the second is silent and needs neither table nor extra threads.
  MediaInfo hlg{"/footage/hlg.mov", {0, 8}, 8, true, {"tv", "bt2020nc", "arib-std-b67", "bt2020"}};
  MediaInfo sdr{"/footage/sdr.mov", {0, 8}, 8, false, {"tv", "bt709", "bt709", "bt709"}};
  const Shot shot{0, 1.25, 1.02};
  // The span holds 61 − 30 = 31 frames although 1.02 s is 30.6, as happens when the running sum is
  // rounded.
  const FrameSpan span{30, 61};
  const std::vector<std::string> hdr_args =
      shot_arguments(hlg, shot, span, {1080, 1920}, "/out/shot-01.mp4", "/tmp/hlg.cube", 12);
  const std::vector<std::string> sdr_args = shot_arguments(sdr, shot, span, {1080, 1920}, "/out/shot-01.mp4");
  // Options placed before -i belong to that input, so -ss here seeks in the file instead of
  // decoding up to the cut. With -noaccurate_seek the frames from the keyframe on are kept, and
  // the filters cut them at time 0.
  const std::vector<std::string> hdr_head = {"-filter_threads", "12", "-noaccurate_seek", "-ss", "1.25", "-format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", "-i",
                                             "/footage/hlg.mov", "-filter_complex"};
  // A clip without sound gets a second, generated input of stereo silence, so its audio graph
  // reads input 1 and the rest of the command keeps its form.
  const std::vector<std::string> sdr_head = {"-noaccurate_seek", "-ss", "1.25", "-format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", "-i", "/footage/sdr.mov",
                                             "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo"};
  ASSERT_GE(hdr_args.size(), hdr_head.size());
  ASSERT_GE(sdr_args.size(), sdr_head.size());
  EXPECT_EQ(std::vector<std::string>(hdr_args.begin(), hdr_args.begin() + static_cast<std::ptrdiff_t>(hdr_head.size())), hdr_head);
  EXPECT_EQ(std::vector<std::string>(sdr_args.begin(), sdr_args.begin() + static_cast<std::ptrdiff_t>(sdr_head.size())), sdr_head);
  // The read ends with the rendered length (31 frames), not the planned 1.02 s.
  for (const auto* args : {&hdr_args, &sdr_args}) {
    // A single -t, since a second one on the input side would cut the read at another length than
    // the rendered frames.
    EXPECT_EQ(std::count(args->begin(), args->end(), "-t"), 1);
    const auto t = std::find(args->begin(), args->end(), "-t");
    ASSERT_NE(t, args->end());
    EXPECT_EQ(*(t + 1), ffmpeg_number(31 / 30.0));
    const auto vf = std::find(args->begin(), args->end(), "-vf");
    ASSERT_NE(vf, args->end());
    EXPECT_EQ(*(vf + 1), args == &hdr_args ? canvas_filter(1080, 1920, hlg.colour, "/tmp/hlg.cube")
                                           : canvas_filter(1080, 1920, sdr.colour));
  }
}

// Shots are normally listed by bare name, which ffmpeg resolves beside the list, and -safe stays
// 1. Where the folder's path would be misread as a URL, the entry is a full file: path, which the
// concat demuxer accepts only with -safe 0.
TEST(RenderTest, ConcatEntriesAndJoinSafety) {
  struct Row {
    const char* shot;
    const char* entry;
    const char* safe;
  };
  // A colon counts only before the first slash, where it would look like a protocol: c:lips/X
  // needs the prefix and /runs/a b:c/X does not. A quote in a path closes the quoted text, is
  // written escaped and opens it again.
  const Row rows[] = {
      {"/runs/Kadrel-1/TikTok/shot-00.mp4", "file 'shot-00.mp4'\n", "1"},
      {"/runs/a b:c/X/shot-03.mp4", "file 'shot-03.mp4'\n", "1"},
      {"relative/X/shot-01.mp4", "file 'shot-01.mp4'\n", "1"},
      // FFmpeg reads the list's path as a URL: from '#' or '?' on, it is not a path any more.
      {"/work/Client #2?/X/shot-00.mp4", "file 'file:/work/Client #2?/X/shot-00.mp4'\n", "0"},
      {"/work/what?/X/shot-10.mp4", "file 'file:/work/what?/X/shot-10.mp4'\n", "0"},
      {"/work/it's #1/X/shot-00.mp4", "file 'file:/work/it'\\''s #1/X/shot-00.mp4'\n", "0"},
      {"c:lips/X/shot-00.mp4", "file 'file:c:lips/X/shot-00.mp4'\n", "0"},
  };
  for (const Row& row : rows) {
    const fs::path shot = row.shot;
    EXPECT_EQ(concat_entry(shot), row.entry) << row.shot;
    // The entry and the -safe value are worked out separately from the same folder, so each row
    // checks that the two agree.
    const std::vector<std::string> join = join_arguments(shot.parent_path() / "sequence.ffconcat", "/j/X.mp4");
    ASSERT_GE(join.size(), 6u);
    EXPECT_EQ(join[3], "-safe");
    EXPECT_EQ(join[4], row.safe) << row.shot;
  }
}

// A fake ffmpeg that logs every argument on its own line and a "----" line per run.
// A shot run creates its shot file and prints as many PCM bytes as its audio graph
// asks for, each the last digit of its shot number, to its standard output (the
// scratch file); the join copies its standard input to `join-input`.
// A shot named `fail_on` fails instead, with "x264 broke" on standard error.
fs::path fake_ffmpeg(const TempDir& dir, const std::string& fail_on = "") {
  // Paths are pasted into the script inside single quotes, so the temporary folder's path must not
  // contain one.
  const std::string log = (dir / "ffmpeg.log").string();
  const std::string join_input = (dir / "join-input").string();
  std::string body =
      "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\n"
      "printf -- '----\\n' >> '" + log + "'\n"
      "out=''\n"
      "for a in \"$@\"; do case \"$a\" in */shot-*.mp4) out=\"$a\";; esac; done\n"
      "if [ -z \"$out\" ]; then cat > '" + join_input + "'\n"
      // A loudness measure reads a quiet draft whose peaks reach full scale.
      "  case \"$*\" in *ebur128*) printf 'lavfi.r128.I=-20\\nlavfi.r128.true_peak=1\\n';; esac\n"
      "  exit 0\nfi\n";
  // This check stands before the line that creates the shot file, so a failing shot leaves no
  // file, which the failure test relies on.
  if (!fail_on.empty())
    body += "case \"$out\" in */" + fail_on + ") printf 'x264 broke\\n' >&2; exit 1;; esac\n";
  // The sample count is cut out of the audio graph, between end_sample= and the next comma, and
  // times 8 gives bytes: two channels of 4-byte floats. For 121600 that is 972,800 bytes. The mark
  // is the last character before .mp4, so shot-02.mp4 writes the digit 2.
  body +=
      ": > \"$out\"\n"
      "samples=''\n"
      "for a in \"$@\"; do case \"$a\" in *atrim=end_sample=*) samples=${a##*end_sample=}; "
      "samples=${samples%%,*};; esac; done\n"
      "digit=${out%.mp4}; digit=${digit#\"${digit%?}\"}\n"
      "head -c $((samples * 8)) /dev/zero | tr '\\0' \"$digit\"\n";
  return testing::write_script(dir / "tools", "ffmpeg", body);
}

// The scratch audio the fake ffmpeg leaves for shots of the given marks and frame counts.
std::string pcm_layout(std::initializer_list<std::pair<char, std::int64_t>> shots) {
  // The result matches the fake's output only if PCM_BYTES_PER_FRAME is 1,600 samples × 8 bytes =
  // 12,800, so the comparison also holds that constant to the sample rate.
  std::string bytes;
  for (const auto& [mark, frames] : shots) bytes.append(static_cast<std::size_t>(frames * PCM_BYTES_PER_FRAME), mark);
  return bytes;
}

// Gives one text per run, in the order the runs were logged, with each argument on its own line.
// It suits drafts whose shots run one after another; runs at the same time would mix their lines.
std::vector<std::string> logged_runs(const TempDir& dir) {
  // The vector starts with one empty run and each "----" opens the next, so after the last
  // separator an empty run is left over, which is removed before returning.
  std::vector<std::string> runs(1);
  const std::string log = testing::read_file(dir / "ffmpeg.log");
  std::size_t start = 0;
  while (start < log.size()) {
    const std::size_t end = log.find('\n', start);
    const std::string line = log.substr(start, end - start);
    start = end + 1;
    if (line == "----") {
      runs.emplace_back();
    } else {
      runs.back() += line + "\n";
    }
  }
  runs.pop_back();
  return runs;
}

// Builds the same text as one entry of logged_runs, so an argument split or joined in the wrong
// place shows as a difference.
std::string lines(std::initializer_list<std::string> arguments) {
  std::string text;
  for (const std::string& a : arguments) text += a + "\n";
  return text;
}

// Follows one whole draft: three shot runs, two loudness measures and the join, then the files
// left in the folder. The second clip is silent, so its command differs from its neighbours in
// input, audio source and gain.
TEST(RenderTest, CommandsScratchAudioAndListsWithAFakeFfmpeg) {
  TempDir dir;
  fake_ffmpeg(dir);
  const fs::path folder = dir / "TikTok";
  ASSERT_TRUE(create_folder(folder));
  std::vector<MediaInfo> footage = {clip("/footage/a.mov", 20, true), clip("/footage/b clip.mp4", 10, false)};
  // A quiet clip, raised by 6 dB to the target; the silent one has nothing to raise.
  footage[0].loudness = -20.0;
  const std::vector<Shot> plan = {{0, 9.036, 2.52}, {1, 1.036, 2.52}, {0, 5.218, 2.26}};

  const auto joined = render_draft(ToolRunner({dir / "tools"}), folder, *find_platform("TikTok"), footage, plan);
  ASSERT_TRUE(joined.has_value()) << joined.error();
  EXPECT_EQ(*joined, folder / "TikTok.mp4");

  // These options open every command. With -n ffmpeg refuses to overwrite an existing file, and
  // the protocol whitelist keeps it to local files unless a later option widens it, as the pipe
  // does below.
  const std::string common = lines({"-v", "error", "-protocol_whitelist", "file", "-nostdin", "-n"});
  const std::string vf =
      "fps=30:start_time=0,tpad=stop_mode=clone:stop=2,"
      "scale=w='trunc(min(1080,round(1920*iw*sar/ih))/2)*2':h='trunc(min(1920,round(1080*ih/(iw*sar)))/2)*2',"
      "pad=1080:1920:(ow-iw)/2:(oh-ih)/2:black,setsar=1,format=yuv420p,"
      "setparams=range=tv:color_primaries=bt709:color_trc=bt709:colorspace=bt709";
  auto shot = [&](const std::string& input_part, const std::string& audio_source, const std::string& gain,
                  const std::string& samples, const std::string& seconds, const std::string& name) {
    // One run writes two outputs, and each takes the options written before its name: the MP4 with
    // picture and sound, then the same sound as raw floats on standard output. The 48,000
    // timescale gives exactly 1,600 ticks per frame, where milliseconds would have to round 33.3.
    return common + input_part +
           lines({"-filter_complex",
                  "[" + audio_source + "]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=stereo," + gain +
                      "apad,atrim=end_sample=" + samples + ",asplit[shot][pcm]",
                  "-map", "0:0", "-map", "[shot]", "-map_metadata", "-1", "-map_chapters", "-1", "-t", seconds, "-vf", vf, "-movie_timescale", "48000", "-c:a",
                  "aac", "-c:v", "libx264", "-crf", "19", "-preset", "veryfast", "-threads", "4",
                  "-x264-params", "sync-lookahead=0", (folder / name).string(), "-map", "[pcm]", "-f", "f32le", "pipe:1"});
  };
  // The -t values come from the frame spans: 76, 75 and 68 frames, with 75 / 30 written as 2.5.
  // The limiter works at 192 kHz so that it also sees peaks between the 48 kHz samples, and the
  // join must use the very chain that was measured.
  const std::vector<std::string> expected = {
      shot(lines({"-noaccurate_seek", "-ss", "9.036", "-format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", "-i", "/footage/a.mov"}), "0:1", "volume=6dB,", "121600", ffmpeg_number(76 / 30.0),
           "shot-00.mp4"),
      shot(lines({"-noaccurate_seek", "-ss", "1.036", "-format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", "-i", "/footage/b clip.mp4", "-f", "lavfi", "-i",
                  "anullsrc=r=48000:cl=stereo"}),
           "1:a:0", "", "120000", "2.5", "shot-01.mp4"),
      shot(lines({"-noaccurate_seek", "-ss", "5.218", "-format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", "-i", "/footage/a.mov"}), "0:1", "volume=6dB,", "108800", ffmpeg_number(68 / 30.0),
           "shot-02.mp4"),
      // The collected sound measured for its loudness and true peak: -20 LUFS, peaks at full scale.
      common + lines({"-protocol_whitelist", "pipe", "-f", "f32le", "-ar", "48000", "-ac", "2", "-i", "pipe:0",
                      "-af",
                      "ebur128=metadata=1:peak=true,ametadata=print:key=lavfi.r128.I:file=-:direct=1,"
                      "ametadata=print:key=lavfi.r128.true_peak:file=-:direct=1",
                      "-f", "null", "-"}),
      // Raised by the most the draft may be, its peaks reach the limiter: measured through it once more.
      common + lines({"-protocol_whitelist", "pipe", "-f", "f32le", "-ar", "48000", "-ac", "2", "-i", "pipe:0",
                      "-af",
                      "volume=3dB,aresample=192000,alimiter=limit=-2.5dB:attack=5:release=100:level=disabled:"
                      "latency=1,aresample=48000,ebur128=metadata=1,ametadata=print:key=lavfi.r128.I:file=-:direct=1",
                      "-f", "null", "-"}),
      common + lines({"-copyts", "-f", "concat", "-safe", "1", "-i", (folder / "sequence.ffconcat").string(), "-f",
                      "f32le", "-ar", "48000", "-ac", "2", "-i", "pipe:0", "-map", "0:v:0", "-map", "1:a:0", "-af",
                      "volume=3dB,aresample=192000,alimiter=limit=-2.5dB:attack=5:release=100:level=disabled:"
                      "latency=1,aresample=48000",
                      "-map_metadata", "-1", "-map_chapters", "-1", "-c:v",
                      "copy", "-c:a", "aac", "-movie_timescale", "48000", "-movflags", "+faststart",
                      (folder / "TikTok.mp4").string()}),
  };
  const std::vector<std::string> runs = logged_runs(dir);
  // The sizes must match before the loop, which indexes runs by the expected count.
  ASSERT_EQ(runs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(runs[i], expected[i]) << "run " << i;

  // Each shot's PCM lay at its own place in the scratch file, and the join read it from the start.
  EXPECT_EQ(testing::read_file(dir / "join-input"), pcm_layout({{'0', 76}, {'1', 75}, {'2', 68}}));
  // The list numbers inputs from 1 and keeps the planned source position, but times and lengths
  // are those of the grid: 76 / 30 = 2.533333 instead of the planned 2.52.
  EXPECT_EQ(testing::read_file(folder / "cuts.tsv"),
            "timeline_s\tinput_id\tin_s\tduration_s\n"
            "0.000000\t1\t9.036\t2.533333\n"
            "2.533333\t2\t1.036\t2.500000\n"
            "5.033333\t1\t5.218\t2.266667\n");
  EXPECT_EQ(testing::read_file(folder / "sequence.ffconcat"),
            "file 'shot-00.mp4'\nfile 'shot-01.mp4'\nfile 'shot-02.mp4'\n");
  // symlink_status is used so that even a dangling link of that name would count as left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ".audio.f32")));
}

// Starts the shots from the last to the first on separate threads and expects the collected sound
// in timeline order all the same, so no shot's place may depend on when it finishes.
TEST(RenderTest, ShotsEncodedAtOnceInAnyOrderLeaveTheirAudioInTimelineOrder) {
  TempDir dir;
  fake_ffmpeg(dir);
  const std::vector<MediaInfo> footage = {clip("/footage/a.mov", 20, true), clip("/footage/b.mp4", 10, false)};
  // 15, 22, 12 and 18 frames.
  const std::vector<Shot> plan = {{0, 0, 0.5}, {1, 1, 0.73}, {0, 2, 0.4}, {1, 3, 0.61}};
  const ToolRunner tools({dir / "tools"});
  auto render = begin_draft_render(dir.path(), *find_platform("X"), footage, plan);
  ASSERT_TRUE(render.has_value()) << render.error();
  // The scratch file is already in use here but has no name in the folder, so a draft that stops
  // midway leaves nothing to clean up.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / ".audio.f32")));
  std::vector<std::thread> encodes;
  // Counting down with i-- > 0 ends at index 0 without wrapping the unsigned value. The index is
  // captured by copy because the loop changes it while the threads run; the render itself is
  // shared by all of them.
  for (std::size_t i = plan.size(); i-- > 0;)
    encodes.emplace_back([&, i] { EXPECT_TRUE(render_shot(tools, *render, i)) << "shot " << i; });
  // Every thread must end before join_draft, which reads the sound that all the shots wrote.
  for (std::thread& encode : encodes) encode.join();
  const auto joined = join_draft(tools, *render);
  ASSERT_TRUE(joined.has_value()) << joined.error();
  EXPECT_EQ(testing::read_file(dir / "join-input"), pcm_layout({{'0', 15}, {'1', 22}, {'2', 12}, {'3', 18}}));
  EXPECT_EQ(testing::read_file(dir / "sequence.ffconcat"),
            "file 'shot-00.mp4'\nfile 'shot-01.mp4'\nfile 'shot-02.mp4'\nfile 'shot-03.mp4'\n");
}

// Eleven is the smallest count that reaches index 10, where names without padding would sort
// shot-10 ahead of shot-9.
TEST(RenderTest, ElevenShotsAreNamedWithTwoDigits) {
  TempDir dir;
  fake_ffmpeg(dir);
  const std::vector<MediaInfo> footage = {clip("/footage/a.mov", 20, true)};
  const std::vector<Shot> plan(11, Shot{0, 1, 0.5});
  ASSERT_TRUE(render_draft(ToolRunner({dir / "tools"}), dir.path(), *find_platform("X"), footage, plan));
  EXPECT_TRUE(fs::exists(dir / "shot-09.mp4"));
  EXPECT_TRUE(fs::exists(dir / "shot-10.mp4"));
  const std::string concat = testing::read_file(dir / "sequence.ffconcat");
  EXPECT_TRUE(concat.ends_with("file 'shot-09.mp4'\nfile 'shot-10.mp4'\n")) << concat;
}

// The second of three shots fails: the first stays on disk, the third is not started, and neither
// list nor the draft is written, since they come after the last shot.
TEST(RenderTest, AFailingEncodeStopsTheDraftAndLeavesEarlierFiles) {
  TempDir dir;
  const fs::path tool = fake_ffmpeg(dir, "shot-01.mp4");
  const std::vector<MediaInfo> footage = {clip("/footage/a.mov", 20, true)};
  const std::vector<Shot> plan = {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}};
  const auto joined = render_draft(ToolRunner({dir / "tools"}), dir.path(), *find_platform("X"), footage, plan);
  ASSERT_FALSE(joined.has_value());
  // The message is the tool's path, " failed: " and what the tool wrote to standard error, line
  // break included.
  EXPECT_EQ(joined.error(), tool.string() + " failed: x264 broke\n");
  EXPECT_TRUE(fs::exists(dir / "shot-00.mp4"));
  EXPECT_FALSE(fs::exists(dir / "shot-01.mp4"));
  EXPECT_FALSE(fs::exists(dir / "shot-02.mp4"));
  EXPECT_FALSE(fs::exists(dir / "cuts.tsv"));
  EXPECT_FALSE(fs::exists(dir / "sequence.ffconcat"));
  EXPECT_FALSE(fs::exists(dir / "X.mp4"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / ".audio.f32")));
  EXPECT_EQ(logged_runs(dir).size(), 2u);
}

// The scratch file is created only if its name is free. An existing one is reported as EEXIST and
// keeps its contents, and the missing log shows that this is decided before ffmpeg starts.
TEST(RenderTest, ALeftoverScratchFileStopsTheDraftBeforeAnyTool) {
  TempDir dir;
  fake_ffmpeg(dir);
  ASSERT_TRUE(write_new_file(dir / ".audio.f32", "old"));
  const std::vector<MediaInfo> footage = {clip("/footage/a.mov", 20, true)};
  const std::vector<Shot> plan = {{0, 0, 1}};
  const auto joined = render_draft(ToolRunner({dir / "tools"}), dir.path(), *find_platform("X"), footage, plan);
  ASSERT_FALSE(joined.has_value());
  EXPECT_EQ(joined.error(), os_error_text(EEXIST));
  EXPECT_FALSE(fs::exists(dir / "ffmpeg.log"));
  EXPECT_EQ(testing::read_file(dir / ".audio.f32"), "old");
}

// The tools folder exists but is empty, so the failure is the missing program itself, reported
// with its fixed text and not as a failed run.
TEST(RenderTest, MissingFfmpegLeavesNoScratchEntry) {
  TempDir dir;
  ASSERT_TRUE(create_folder(dir / "empty"));
  const std::vector<MediaInfo> footage = {clip("/footage/a.mov", 20, true)};
  const std::vector<Shot> plan = {{0, 0, 1}};
  const auto joined = render_draft(ToolRunner({dir / "empty"}), dir.path(), *find_platform("X"), footage, plan);
  ASSERT_FALSE(joined.has_value());
  EXPECT_EQ(joined.error(), FFMPEG_MISSING);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / ".audio.f32")));
}

// Real ffmpeg on the suite's two shared clips: 3 s with a tone, 2 s silent.
class RealRenderTest : public ::testing::Test {
 protected:
  std::vector<MediaInfo> footage() const {
    const fs::path media = testing::shared_media("render");
    return {clip(media / "tone.mp4", 3, true), clip(media / "silent.mp4", 2, false)};
  }

  // With -count_frames ffprobe decodes the stream and counts what it finds instead of trusting the
  // container. It prints counts and durations as JSON strings, which is why the tests compare with
  // "31" and convert durations with stod.
  static nlohmann::json probe(const fs::path& file) {
    auto command = tools().tool_command("ffprobe");
    EXPECT_TRUE(command.has_value());
    command->arguments.insert(command->arguments.end(),
                              {"-count_frames", "-show_entries",
                               "stream=codec_name,width,height,duration,nb_read_frames:format=duration", "-of",
                               "json", file.string()});
    auto output = run_tool(*command);
    EXPECT_TRUE(output.has_value()) << output.error();
    return nlohmann::json::parse(output.value_or("{}"));
  }

  // When the codec is missing, the failure is recorded and zeros are returned, so that converting
  // the duration does not throw and hide the real message.
  static nlohmann::json stream(const nlohmann::json& probed, const std::string& codec) {
    for (const auto& s : probed["streams"])
      if (s.value("codec_name", "") == codec) return s;
    ADD_FAILURE() << "no " << codec << " stream in " << probed.dump();
    return nlohmann::json::object({{"nb_read_frames", "0"}, {"duration", "0"}});
  }

  // The joined draft's audio decoded as 48 kHz stereo float samples.
  static std::vector<float> decoded_audio(const fs::path& file) {
    auto command = tools().tool_command("ffmpeg");
    EXPECT_TRUE(command.has_value());
    command->arguments.insert(command->arguments.end(), {"-nostdin", "-i", file.string(), "-map", "0:a:0", "-f",
                                                         "f32le", "-ar", "48000", "-ac", "2", "pipe:1"});
    const std::string bytes = run_tool(*command).value_or("");
    // The bytes are copied into floats because a string's buffer may not be read as floats
    // directly. Two entries make one stereo sample, so callers halve the size to get a length.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  }

  static double rms(const std::vector<float>& stereo, std::int64_t first_frame, std::int64_t end_frame) {
    // Half a frame of margin on each side keeps AAC's edges out of the window.
    const std::size_t begin = static_cast<std::size_t>(first_frame * SAMPLES_PER_FRAME + 800) * 2;
    // For frames 31 to 58 the window runs from sample 50,400 to 92,000 of each channel, and the
    // factor 2 turns these into positions in the interleaved data. A window left empty by a short
    // file gives −1, which no real level can be.
    const std::size_t end = std::min(static_cast<std::size_t>(end_frame * SAMPLES_PER_FRAME - 800) * 2, stereo.size());
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += double(stereo[i]) * stereo[i];
    return end > begin ? std::sqrt(sum / double(end - begin)) : -1;
  }

  static ToolRunner tools() { return testing::real_tools(); }
};

// Renders a silent clip between two cuts of a clip with a tone, then checks frame counts, sizes,
// durations and loudness at the places the grid predicts.
TEST_F(RealRenderTest, RendersShotsListsAndAJoinedDraft) {
  TempDir out;
  const fs::path folder = out / "X";
  ASSERT_TRUE(create_folder(folder));
  // Frames 0–31, 31–58 and 58–82 on the grid: 31, 27 and 24 frames.
  const std::vector<Shot> plan = {{0, 0.5, 1.02}, {1, 0.2, 0.9}, {0, 1.7, 0.81}};
  const auto joined = render_draft(tools(), folder, *find_platform("X"), footage(), plan);
  ASSERT_TRUE(joined.has_value()) << joined.error();
  EXPECT_EQ(*joined, folder / "X.mp4");

  // The last shot was planned as 0.81 s but gets 24 frames, 0.8 s, because the sums 1.92 and 2.73
  // s round to frames 58 and 82.
  EXPECT_EQ(testing::read_file(folder / "cuts.tsv"),
            "timeline_s\tinput_id\tin_s\tduration_s\n"
            "0.000000\t1\t0.500\t1.033333\n"
            "1.033333\t2\t0.200\t0.900000\n"
            "1.933333\t1\t1.700\t0.800000\n");
  EXPECT_EQ(testing::read_file(folder / "sequence.ffconcat"),
            "file 'shot-00.mp4'\nfile 'shot-01.mp4'\nfile 'shot-02.mp4'\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ".audio.f32")));

  const char* shot_names[] = {"shot-00.mp4", "shot-01.mp4", "shot-02.mp4"};
  const char* shot_frames[] = {"31", "27", "24"};
  for (int i = 0; i < 3; ++i) {
    const nlohmann::json video = stream(probe(folder / shot_names[i]), "h264");
    EXPECT_EQ(video["nb_read_frames"], shot_frames[i]) << shot_names[i];
    EXPECT_EQ(video["width"], 1280) << shot_names[i];
    EXPECT_EQ(video["height"], 720) << shot_names[i];
  }

  const nlohmann::json probed = probe(*joined);
  const nlohmann::json video = stream(probed, "h264");
  EXPECT_EQ(video["nb_read_frames"], "82");
  EXPECT_EQ(video["width"], 1280);
  EXPECT_EQ(video["height"], 720);
  const double seconds = 82 / 30.0;
  // The copied picture must match 82 frames to the millisecond. AAC comes in blocks of 1,024
  // samples, so sound and container may differ by one block at 48 kHz, 0.0213 s, plus the same
  // millisecond.
  EXPECT_NEAR(std::stod(video["duration"].get<std::string>()), seconds, 0.001);
  EXPECT_NEAR(std::stod(stream(probed, "aac")["duration"].get<std::string>()), seconds, 0.022333333333333334);
  EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), seconds, 0.022333333333333334);

  // The tone, then the silent clip's generated silence, then the tone again, in timeline order.
  const std::vector<float> audio = decoded_audio(*joined);
  EXPECT_NEAR(double(audio.size()) / 2, 82 * 1600, 1024 * 2);
  EXPECT_GT(rms(audio, 0, 31), 0.03);
  EXPECT_LT(rms(audio, 31, 58), 0.001);
  EXPECT_GT(rms(audio, 58, 82), 0.03);
}

// Strength of one frequency in a run of left-channel samples (Goertzel).
double tone_power(const std::vector<float>& stereo, std::size_t first, std::size_t count, double hertz) {
  // The recurrence acts as a resonator tuned to one frequency, and its last two values are enough
  // for the squared strength. Nothing is divided by the count, so results compare only between
  // runs of equal length. Over 1,600 samples it separates tones about 30 Hz apart, far finer than
  // the 220 Hz steps used here.
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * hertz / 48000);
  double previous = 0, before = 0;
  for (std::size_t i = first; i < first + count && 2 * i < stereo.size(); ++i) {
    const double now = stereo[2 * i] + coefficient * previous - before;
    before = previous;
    previous = now;
  }
  return previous * previous + before * before - coefficient * previous * before;
}

// Each second of the source has its own pitch, so every frame of the draft tells which part of the
// clip its sound came from, even though the shots were encoded at once and in reverse.
TEST_F(RealRenderTest, ShotsEncodedAtOnceJoinWithTheirToneExactlyBetweenTheirCuts) {
  TempDir out;
  // Four seconds of one clip, each second its own tone.
  const double tones[] = {440, 660, 880, 1100};
  // The commas inside the expression are escaped, or the filter graph would take them as the end
  // of the filter.
  testing::ffmpeg_generate({"-f", "lavfi", "-i", "color=c=gray:s=160x90:r=30:d=4", "-f", "lavfi", "-i",
                            "aevalsrc=sin(2*PI*t*if(lt(t\\,1)\\,440\\,if(lt(t\\,2)\\,660\\,if(lt(t\\,3)\\,880\\,1100)))):s=48000:d=4",
                            "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                            "yuv420p", "-c:a", "aac", (out / "tones.mp4").string()});
  const std::vector<MediaInfo> clips = {clip(out / "tones.mp4", 4, true)};
  // Seconds 3, 0, 2 and 1 of the clip: frames 0–15, 15–37, 37–49 and 49–67.
  const std::vector<Shot> plan = {{0, 3.1, 0.5}, {0, 0.2, 0.73}, {0, 2.3, 0.4}, {0, 1.1, 0.61}};
  // The running sums 0.5, 1.23, 1.63 and 2.24 s are 15, 36.9, 48.9 and 67.2 frames. Each shot also
  // stays inside one second of the source, such as 3.1 to 3.6 s, so it holds a single tone.
  const std::int64_t cuts[] = {0, 15, 37, 49, 67};
  const double shot_tones[] = {1100, 440, 880, 660};

  const fs::path folder = out / "X";
  ASSERT_TRUE(create_folder(folder));
  auto render = begin_draft_render(folder, *find_platform("X"), clips, plan);
  ASSERT_TRUE(render.has_value()) << render.error();
  std::vector<std::thread> encodes;  // the last shot starts first
  for (std::size_t i = plan.size(); i-- > 0;)
    encodes.emplace_back([&, i] { EXPECT_TRUE(render_shot(tools(), *render, i)) << "shot " << i; });
  for (std::thread& encode : encodes) encode.join();
  const auto joined = join_draft(tools(), *render);
  ASSERT_TRUE(joined.has_value()) << joined.error();

  const std::vector<float> audio = decoded_audio(*joined);
  // Makes sure that the last frame's window is complete before the loop reads it.
  ASSERT_GE(audio.size() / 2, static_cast<std::size_t>(67 * SAMPLES_PER_FRAME));
  for (std::size_t shot = 0; shot < plan.size(); ++shot) {
    // Testing each frame by itself catches sound that slips by a frame at a cut, because the
    // neighbouring shot's tone would then be the strongest.
    for (std::int64_t frame = cuts[shot]; frame < cuts[shot + 1]; ++frame) {
      const auto first = static_cast<std::size_t>(frame * SAMPLES_PER_FRAME);
      double loudest = 0;
      double strongest = 0;
      for (double tone : tones) {
        const double power = tone_power(audio, first, SAMPLES_PER_FRAME, tone);
        if (power > strongest) {
          strongest = power;
          loudest = tone;
        }
      }
      EXPECT_EQ(loudest, shot_tones[shot]) << "frame " << frame << " of shot " << shot;
    }
  }
}

// Sharp clicks over a quiet bed, like plosives or a clapperboard: raised to the target,
// they would pass full scale, so the limiter holds them, and the draft's gain makes up
// the loudness that took, all in the same length of sound.
TEST_F(RealRenderTest, PeaksRaisedPastFullScaleAreHeldAndTheDraftStaysAtTheTarget) {
  TempDir out;
  // Each click is one full cycle of 2,500 Hz, 0.4 ms long, repeated every 0.4 s. The noise has a
  // fixed seed so that it repeats from run to run, and normalize=0 stops the mixer from turning
  // the clicks down.
  testing::make_clip_at_loudness(
      out / "clicks.mov", "purple",
      "anoisesrc=color=pink:seed=5:r=48000:a=0.3[bed];"
      "aevalsrc='if(lt(mod(t\\,0.4)\\,0.0004)\\,1.5*sin(2*PI*2500*t)\\,0)':s=48000[clicks];"
      "[bed][clicks]amix=inputs=2:normalize=0",
      -23.0, 4.0);
  auto info = analyze_media(tools(), out / "clicks.mov", false);
  ASSERT_TRUE(info) << info.error();
  ASSERT_TRUE(info->loudness);
  // The source's peak plus the planned gain must pass full scale by more than 3 dB; otherwise the
  // limiter might have nothing to do and the checks below would prove nothing.
  const testing::MeasuredSound source = testing::measure_sound(out / "clicks.mov");
  // 9 dB up to the target puts the clicks well past full scale.
  ASSERT_GT(source.true_peak_dbtp + TARGET_LOUDNESS_LUFS - *info->loudness, 3.0);

  const fs::path folder = out / "X";
  ASSERT_TRUE(create_folder(folder));
  const std::vector<MediaInfo> clips{*info};
  const std::vector<Shot> plan = {{0, 0.2, 3.5}};
  const auto joined = render_draft(tools(), folder, *find_platform("X"), clips, plan);
  ASSERT_TRUE(joined) << joined.error();

  const testing::MeasuredSound draft = testing::measure_sound(*joined);
  // The loudness may be 1 LU off the target. The peak limit of −1 dBTP lies above the limiter's
  // own −2.5 dB, leaving room for the overshoot that AAC encoding adds.
  EXPECT_NEAR(draft.integrated_lufs, TARGET_LOUDNESS_LUFS, 1.0);
  EXPECT_LE(draft.true_peak_dbtp, -1.0);
  // 3.5 s is 105 frames; limiting and resampling must neither lengthen nor shorten the sound,
  // apart from up to two AAC blocks.
  EXPECT_NEAR(double(decoded_audio(*joined).size()) / 2, 105 * 1600, 1024 * 2);
}

// The lists are written only once the shots are done, so a cuts.tsv already there stops the draft
// late: both shots stay, the old list is untouched, and neither the sequence list nor the draft
// appears.
TEST_F(RealRenderTest, ALeftoverCutListFailsAfterTheShotsAreRendered) {
  TempDir out;
  ASSERT_TRUE(write_new_file(out / "cuts.tsv", "keep"));
  const std::vector<Shot> plan = {{0, 0, 0.5}, {1, 0, 0.5}};
  const auto joined = render_draft(tools(), out.path(), *find_platform("X"), footage(), plan);
  ASSERT_FALSE(joined.has_value());
  EXPECT_EQ(joined.error(), os_error_text(EEXIST));
  // Checks the wording too, so that the user reads a sentence and not just an error number.
  EXPECT_NE(joined.error().find("File exists"), std::string::npos);
  EXPECT_GT(fs::file_size(out / "shot-00.mp4"), 0u);
  EXPECT_GT(fs::file_size(out / "shot-01.mp4"), 0u);
  EXPECT_EQ(testing::read_file(out / "cuts.tsv"), "keep");
  EXPECT_FALSE(fs::exists(out / "sequence.ffconcat"));
  EXPECT_FALSE(fs::exists(out / "X.mp4"));
}

// An empty plan is not turned away beforehand: no shot is rendered, the cut list holds its header
// alone, the sequence list is empty, and the error is the one ffmpeg reports.
TEST_F(RealRenderTest, AnEmptyPlanFailsInTheJoin) {
  TempDir out;
  const auto joined = render_draft(tools(), out.path(), *find_platform("X"), footage(), {});
  ASSERT_FALSE(joined.has_value());
  EXPECT_TRUE(joined.error().starts_with(testing::real_tool("ffmpeg").string() + " failed: ")) << joined.error();
  EXPECT_EQ(testing::read_file(out / "cuts.tsv"), CUT_LIST_HEADER);
  EXPECT_EQ(testing::read_file(out / "sequence.ffconcat"), "");
}

}  // namespace
}  // namespace kadrel
