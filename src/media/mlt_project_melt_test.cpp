// The MLT projects of a real run, rendered by Debian's melt and held against the
// drafts the run joined: same canvas, same frames, same picture in every shot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "copy/platforms.h"
#include "system/files.h"
#include "media/cut_list.h"
#include "media/mlt_project.h"
#include "media/probe.h"
#include "media/tool_runner.h"
#include "media_support.h"
#include "source_kinds.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::ffmpeg_generate;
using testing::read_file;
using testing::TempDir;

// Below this the pictures differ visibly; a shot one frame off already falls under it
// for the moving test pattern.
constexpr double MIN_PSNR_DB = 30.0;

ToolExit run(const std::filesystem::path& program, std::vector<std::string> arguments) {
  auto exit = start_and_wait({program, std::move(arguments)});
  EXPECT_TRUE(exit) << program << ": " << exit.error();
  if (!exit) return {};
  EXPECT_TRUE(exit->succeeded()) << program << ": " << exit->standard_error;
  return *exit;
}

struct VideoFacts {
  std::string width, height, rate, frames;
};

VideoFacts probe_video(const std::filesystem::path& file) {
  const std::string text = run(testing::real_tool("ffprobe"), {"-v", "error", "-count_packets", "-select_streams", "v:0",
                                                    "-show_entries", "stream=width,height,r_frame_rate,nb_read_packets",
                                                    "-of", "csv=p=0", file.string()})
                               .standard_output;
  // width,height,r_frame_rate,nb_read_packets
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == ',') fields.emplace_back();
    else if (c != '\n') fields.back() += c;
  }
  fields.resize(4);
  return {fields[0], fields[1], fields[2], fields[3]};
}

// The PSNR (average over the planes, in dB) of each listed frame of the project's
// render against the same frame of the draft, in one pass over both files.
std::vector<double> frame_psnr(const std::filesystem::path& draft, const std::filesystem::path& project,
                               const std::vector<long>& frames) {
  std::string pick = "select='";
  for (std::size_t i = 0; i < frames.size(); ++i) pick += (i ? "+eq(n," : "eq(n,") + std::to_string(frames[i]) + ")";
  pick += "',setpts=N/TB";
  const std::string graph = "[0:v]" + pick + "[a];[1:v]" + pick + "[b];[a][b]psnr=stats_file=-";
  const std::string stats = run(testing::real_tool("ffmpeg"), {"-nostdin", "-v", "error", "-i", draft.string(), "-i",
                                                    project.string(), "-lavfi", graph, "-f", "null", "-"})
                                .standard_output;
  std::vector<double> values;
  const std::string label = "psnr_avg:";
  for (std::size_t at = stats.find(label); at != std::string::npos; at = stats.find(label, at + 1))
    values.push_back(std::atof(stats.c_str() + at + label.size()));
  return values;
}

// Decoded samples per channel of the first audio stream, at 48 kHz stereo.
std::size_t audio_samples(const std::filesystem::path& file) {
  return run(testing::real_tool("ffmpeg"), {"-nostdin", "-v", "error", "-i", file.string(), "-map", "0:a:0", "-f", "s16le", "-ac",
                                 "2", "-ar", "48000", "pipe:1"})
             .standard_output.size() /
         4;
}

const std::vector<std::string> BT709 = {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                                        "-c:v", "libx264", "-preset", "ultrafast"};

// Three seconds of picture from a lavfi source, BT.709 like most camera footage,
// with a tone at `tone` Hz or no audio at all.
void make_clip(const std::filesystem::path& out, const std::string& source, int tone) {
  std::vector<std::string> args{"-f", "lavfi", "-i", source};
  if (tone > 0)
    args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=" + std::to_string(tone) + ":sample_rate=48000:d=3",
                             "-c:a", "aac"});
  args.insert(args.end(), {"-vf", "scale=out_color_matrix=bt709,format=yuv420p"});
  args.insert(args.end(), BT709.begin(), BT709.end());
  args.push_back(out.string());
  ffmpeg_generate(args);
}

// Runs the program on the footage and returns the run folder it prints, with its standard error.
std::pair<std::filesystem::path, std::string> run_kadrel(const std::filesystem::path& out,
                                                         const std::filesystem::path& reference,
                                                         const std::vector<std::filesystem::path>& footage) {
  std::vector<std::string> args{"--preview", "Morning market walk", out.string(), reference.string()};
  for (const auto& clip : footage) args.push_back(clip.string());
  const ToolExit exit = run(KADREL_BINARY, args);
  std::string folder = exit.standard_output;
  while (folder.ends_with('\n')) folder.pop_back();
  return {folder, exit.standard_error};
}

TEST(MltProjectMelt, EveryProjectRendersItsDraft) {
  TempDir media, out, renders;
  // Names that must be escaped in XML, and Thai, on the way to every clip.
  const std::filesystem::path folder = media / "clips & <\u0e15\u0e25\u0e32\u0e14> \"a\" 'b'";
  std::filesystem::create_directory(folder);
  testing::make_video(media / "reference.mp4", {"red", "blue", "green", "white"}, 1.0);

  const auto landscape = folder / "landscape 30.mp4";
  make_clip(landscape, "testsrc2=size=320x180:rate=30:d=3", 440);
  // Coded landscape, mirrored so a wrong turn shows, and stood upright by a 90° display matrix.
  const auto portrait = folder / "portrait.mov";
  make_clip(media / "coded.mov", "testsrc2=size=320x180:rate=30:d=3,hflip", 660);
  ffmpeg_generate({"-i", (media / "coded.mov").string(), "-c", "copy", "-metadata:s:v:0", "rotate=90",
                   portrait.string()});
  // 25 fps lands between the timeline's frames; a still pattern whose colours turn
  // slowly shows a wrong in-point without hanging on which neighbouring frame is picked.
  const auto pal = folder / "pal 25.mp4";
  make_clip(pal, "testsrc2=size=240x180:rate=25,trim=end_frame=1,loop=loop=-1:size=1,setpts=N/25/TB,"
                 "hue=H=1.5*t,trim=duration=3",
            550);
  const auto silent = folder / "silent.mp4";
  make_clip(silent, "testsrc2=size=180x180:rate=30:d=3,negate", 0);

  const auto [run_folder, log] = run_kadrel(out.path(), media / "reference.mp4", {landscape, portrait, pal, silent});
  ASSERT_TRUE(std::filesystem::is_directory(run_folder)) << log;
  EXPECT_EQ(log.find(MLT_PROJECT_LEFT_OUT), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::exists(run_folder / "Ready.txt"));

  std::set<std::uint64_t> clips_seen;
  for (const Platform& platform : PLATFORMS) {
    SCOPED_TRACE(platform.name);
    const std::filesystem::path platform_folder = run_folder / platform.name;
    const auto project = platform_folder / (std::string(platform.name) + ".mlt");
    const auto draft = platform_folder / (std::string(platform.name) + ".mp4");
    const auto rendered = renders / (std::string(platform.name) + ".mkv");
    ASSERT_TRUE(std::filesystem::is_regular_file(project));

    // Lossless picture and plain PCM, so only the two renderers' differences remain.
    run(MELT_PROGRAM, {"-quiet", project.string(), "-consumer", "avformat:" + rendered.string(), "vcodec=ffv1",
                       "acodec=pcm_s16le", "frequency=48000", "channels=2", "real_time=-2"});

    const VideoFacts from_draft = probe_video(draft);
    const VideoFacts from_project = probe_video(rendered);
    EXPECT_EQ(from_project.width, std::to_string(platform.width));
    EXPECT_EQ(from_project.height, std::to_string(platform.height));
    EXPECT_EQ(from_project.rate, "30/1");
    EXPECT_EQ(from_project.width, from_draft.width);
    EXPECT_EQ(from_project.height, from_draft.height);
    EXPECT_EQ(from_project.frames, from_draft.frames);

    auto cuts = read_cut_list(platform_folder);
    ASSERT_TRUE(cuts) << cuts.error();
    long frames = 0;
    std::vector<long> middles;
    for (const CutRow& row : *cuts) {
      const long start = std::lround(row.timeline_s * 30);
      const long count = std::lround(row.duration_s * 30);
      middles.push_back(start + count / 2);
      clips_seen.insert(row.input_id);
      frames = start + count;
    }
    const std::vector<double> psnr = frame_psnr(draft, rendered, middles);
    ASSERT_EQ(psnr.size(), cuts->size());
    for (std::size_t i = 0; i < psnr.size(); ++i)
      EXPECT_GE(psnr[i], MIN_PSNR_DB) << "clip " << (*cuts)[i].input_id << " at frame " << middles[i];
    EXPECT_EQ(from_draft.frames, std::to_string(frames));

    // One frame of audio is 1600 samples; AAC's last block may run a little past the draft's end.
    const long draft_samples = static_cast<long>(audio_samples(draft));
    const long project_samples = static_cast<long>(audio_samples(rendered));
    EXPECT_LE(std::labs(draft_samples - project_samples), 1600) << draft_samples << " " << project_samples;
    EXPECT_EQ(project_samples, frames * 1600);
    // Each shot's Gain filter levels the project's sound as the draft's was: without
    // them the clips' tones would play some 8 LU below the draft.
    EXPECT_NEAR(testing::measure_sound(rendered).integrated_lufs, testing::measure_sound(draft).integrated_lufs, 1.0)
        << platform.name;
  }
  // Every kind of clip was held against its draft somewhere in the run.
  EXPECT_EQ(clips_seen, (std::set<std::uint64_t>{1, 2, 3, 4}));
}

// Renders the project of `plan` on one clip with melt, losslessly, into `folder`.
std::filesystem::path melt_render(const std::filesystem::path& folder, const MediaInfo& clip,
                                  const std::vector<Shot>& plan) {
  const Platform& platform = *find_platform("X");
  auto text = mlt_project_text(platform, std::vector<MediaInfo>{clip}, plan);
  EXPECT_TRUE(text) << clip.path;
  const std::filesystem::path project = folder / "X.mlt", rendered = folder / "X.mkv";
  EXPECT_TRUE(write_new_file(project, text.value_or("")));
  run(MELT_PROGRAM, {"-quiet", project.string(), "-consumer", "avformat:" + rendered.string(), "vcodec=ffv1",
                     "acodec=pcm_s16le", "frequency=48000", "channels=2", "real_time=-2"});
  return rendered;
}

// The project reads the picture and sound the draft reads: never the cover picture,
// the disabled track or a sound no decoder knows; and it weaves fields as the draft does.
TEST(MltProjectMelt, ProjectsPlayTheStreamsTheDraftsRead) {
  // Shots around the flashes at 0.5, 1.5, 2.5 and 3.5 s.
  const std::vector<Shot> plan = {{0, 0.3, 0.6}, {0, 1.2, 0.6}, {0, 2.4, 0.5}, {0, 3.2, 0.6}};
  struct Row {
    const char* clip;
    bool beeps;
  };
  for (const Row& row : {Row{"cover-first.m4v", true}, Row{"disabled-first.mov", true},
                         Row{"undecodable-audio.mov", false}}) {
    SCOPED_TRACE(row.clip);
    TempDir out;
    auto info = analyze_media(testing::real_tools(), testing::source_clip(row.clip), false);
    ASSERT_TRUE(info) << info.error();
    const std::filesystem::path rendered = melt_render(out.path(), *info, plan);
    const std::vector<int> flashes = testing::flash_frames(rendered);
    const std::vector<double> beeps = testing::beep_starts(rendered);
    ASSERT_EQ(flashes.size(), plan.size());
    if (!row.beeps) {
      EXPECT_TRUE(beeps.empty()) << beeps.size() << " beeps";
      continue;
    }
    ASSERT_EQ(beeps.size(), flashes.size());
    for (std::size_t i = 0; i < flashes.size(); ++i)
      EXPECT_NEAR(beeps[i], flashes[i] / 30.0, 0.5 / 30) << "flash " << i << " at frame " << flashes[i];
  }
  // A DV clip's fields: at their own 480 lines, melt's frames show no combing.
  TempDir out;
  auto dv = analyze_media(testing::real_tools(), testing::source_clip("fields-dv-bff.mov"), false);
  ASSERT_TRUE(dv) << dv.error();
  const testing::FieldCounts fields =
      testing::idet_counts(melt_render(out.path(), *dv, {{0, 0.1, 0.8}}), "scale=iw:480:flags=area");
  EXPECT_EQ(fields.frames(), 24);
  EXPECT_LE(fields.interlaced(), fields.frames() / 10) << fields.interlaced() << " combed";
}

// The mean level in dBFS of the band around `hertz` in an audio file, from
// `from` seconds for `seconds`, as FFmpeg's volumedetect measures it.
double band_level(const std::filesystem::path& file, int hertz, double from, double seconds) {
  const std::string log = run(testing::real_tool("ffmpeg"),
                              {"-nostdin", "-hide_banner", "-i", file.string(), "-af",
                               "atrim=start=" + std::to_string(from) + ":duration=" + std::to_string(seconds) +
                                   ",bandpass=f=" + std::to_string(hertz) + ":width_type=h:w=60,volumedetect",
                               "-f", "null", "-"})
                              .standard_error;
  const std::size_t at = log.find("mean_volume: ");
  EXPECT_NE(at, std::string::npos) << log;
  return at == std::string::npos ? 0.0 : std::atof(log.c_str() + at + 13);
}

// Music on an audio track the user adds in Shotcut (Ctrl+U, then a clip dropped on
// it) is heard in the export over the shots' own sound: Shotcut gives the new track
// its mix, and the project gives the shots' track Shotcut's own.
TEST(MltProjectMelt, MusicOnATrackTheUserAddsIsHeardOverTheShots) {
  TempDir media, renders;
  const auto clip = media / "interview.mp4";
  make_clip(clip, "testsrc2=size=320x180:rate=30:d=3", 440);
  const auto music = media / "music.wav";
  ffmpeg_generate({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:d=4", "-ac", "2", "-c:a", "pcm_s16le",
                   music.string()});
  const std::vector<MediaInfo> footage{{clip, {0.0, 3.0}, 3.0, true, {}}};
  const std::vector<Shot> plan{{0, 0.2, 1.4}, {0, 1.6, 1.4}};
  const Platform& x = PLATFORMS.back();
  ASSERT_TRUE(write_mlt_project(media.path(), x, footage, plan));
  const std::string project = read_file(media / "X.mlt");
  ASSERT_NE(project.find("<transition id=\"mix1\">"), std::string::npos) << project;

  // What Shotcut 22.12 writes for the track and the music on it.
  const auto with_music = [&](std::string text) {
    const std::string a1 =
        "  <producer id=\"music\" in=\"0\" out=\"119\">\n    <property name=\"resource\">" + music.string() +
        "</property>\n    <property name=\"mlt_service\">avformat</property>\n  </producer>\n"
        "  <playlist id=\"playlist0\">\n    <property name=\"shotcut:audio\">1</property>\n"
        "    <property name=\"shotcut:name\">A1</property>\n    <entry producer=\"music\" in=\"0\" out=\"83\"/>\n"
        "  </playlist>\n";
    text.insert(text.find("  <tractor id=\"timeline\">"), a1);
    text.insert(text.find("  </tractor>"),
                "    <track producer=\"playlist0\" hide=\"video\"/>\n    <transition id=\"transition0\">\n"
                "      <property name=\"a_track\">0</property>\n      <property name=\"b_track\">2</property>\n"
                "      <property name=\"mlt_service\">mix</property>\n      <property name=\"always_active\">1</property>\n"
                "      <property name=\"sum\">1</property>\n    </transition>\n");
    return text;
  };
  std::string without_shots_mix = project;
  const std::size_t mix = without_shots_mix.find("    <transition id=\"mix1\">");
  without_shots_mix.erase(mix, without_shots_mix.find("</transition>\n", mix) + 14 - mix);
  const double tone = band_level(music, 1000, 0.0, 2.8);

  struct Row {
    const char* name;
    std::string project;
    bool heard;
  };
  const std::vector<Row> rows = {{"the project as written", with_music(project), true},
                                 {"without the shots' mix", with_music(without_shots_mix), false}};
  for (const Row& row : rows) {
    const auto file = renders / (std::string(row.name) + ".mlt");
    ASSERT_TRUE(write_file(file, row.project));
    const auto sound = renders / (std::string(row.name) + ".wav");
    run(MELT_PROGRAM, {"-quiet", file.string(), "-consumer", "avformat:" + sound.string(), "acodec=pcm_s16le",
                       "frequency=48000", "channels=2", "vn=1", "real_time=-2"});
    // Over the shots: the music as loud as it is on its own, and the shots' own tone too.
    const double heard = band_level(sound, 1000, 0.1, 2.6);
    if (row.heard)
      EXPECT_NEAR(heard, tone, 1.5) << row.name;
    else
      EXPECT_LT(heard, tone - 20) << row.name << ": the fault this mix mends";
    EXPECT_GT(band_level(sound, 440, 0.1, 2.6), tone - 10) << row.name;
  }
}

// The luma mean and the SSIM (all planes) of each listed frame of the project's
// render against the same frame of the draft, in one pass over both files.
struct FrameMatch {
  std::vector<double> ssim;
  std::vector<double> draft_luma, project_luma;
};
FrameMatch frame_match(const std::filesystem::path& draft, const std::filesystem::path& project,
                       const std::vector<long>& frames) {
  std::string pick = "select='";
  for (std::size_t i = 0; i < frames.size(); ++i) pick += (i ? "+eq(n," : "eq(n,") + std::to_string(frames[i]) + ")";
  pick += "',setpts=N/TB,format=yuv420p";
  const std::string graph = "[0:v]" + pick + ",split[a][la];[1:v]" + pick +
                            ",split[b][lb];[a][b]ssim=stats_file=-;"
                            "[la]signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-,nullsink;"
                            "[lb]signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-,nullsink";
  const std::string stats = run(testing::real_tool("ffmpeg"), {"-nostdin", "-v", "error", "-i", draft.string(), "-i",
                                                               project.string(), "-lavfi", graph, "-f", "null", "-"})
                                .standard_output;
  FrameMatch match;
  for (std::size_t at = stats.find("All:"); at != std::string::npos; at = stats.find("All:", at + 1))
    match.ssim.push_back(std::atof(stats.c_str() + at + 4));
  // The two metadata printers write their lines as their frames pass, draft and project in turn.
  std::vector<double> lumas;
  const std::string key = "YAVG=";
  for (std::size_t at = stats.find(key); at != std::string::npos; at = stats.find(key, at + 1))
    lumas.push_back(std::atof(stats.c_str() + at + key.size()));
  for (std::size_t i = 0; i + 1 < lumas.size(); i += 2) {
    match.draft_luma.push_back(lumas[i]);
    match.project_luma.push_back(lumas[i + 1]);
  }
  return match;
}

// HDR footage, as a phone shoots it (HLG and PQ): the project's producers carry the
// run's own tone mapping through a table kept in the run folder, named relatively,
// so the project's frames look like the draft's.
TEST(MltProjectMelt, HdrShotsLookLikeTheirDraftThroughTheTableKeptInTheRunFolder) {
  TempDir media, out, renders;
  testing::make_video(media / "reference.mp4", {"red", "blue", "green", "white"}, 1.0);
  // Colours as a camera sees them, moved from BT.709 SDR into each HDR signal.
  const auto hdr = [&](const std::filesystem::path& file, const char* transfer) {
    ffmpeg_generate({"-filter_complex",
                     "testsrc2=size=640x360:rate=30:d=3,hue=s=0.6,format=gbrpf32le,zscale=tin=bt709:t=" +
                         std::string(transfer) +
                         ":pin=bt709:p=bt2020:npl=100,zscale=m=bt2020nc:r=tv,format=yuv420p10le[v]",
                     "-map", "[v]", "-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le",
                     "-x265-params", "log-level=error", "-tag:v", "hvc1", "-colorspace", "bt2020nc",
                     "-color_primaries", "bt2020", "-color_trc", transfer, "-color_range", "tv", file.string()});
  };
  hdr(media / "hlg.mp4", "arib-std-b67");
  hdr(media / "pq.mp4", "smpte2084");
  const auto [run_folder, log] = run_kadrel(out.path(), media / "reference.mp4", {media / "hlg.mp4", media / "pq.mp4"});
  ASSERT_TRUE(std::filesystem::exists(run_folder / "Ready.txt")) << log;
  for (const char* table : {"arib-std-b67-bt2020-bt2020nc.cube", "smpte2084-bt2020-bt2020nc.cube"})
    EXPECT_TRUE(std::filesystem::is_regular_file(run_folder / "Tone maps" / table)) << table;

  for (const Platform& platform : PLATFORMS) {
    SCOPED_TRACE(platform.name);
    const std::filesystem::path platform_folder = run_folder / platform.name;
    const auto project = platform_folder / (std::string(platform.name) + ".mlt");
    const std::string text = read_file(project);
    EXPECT_NE(text.find("<property name=\"av.file\">../Tone maps/"), std::string::npos) << text;
    EXPECT_EQ(text.find(run_folder.string() + "/Tone maps"), std::string::npos) << "named relatively";
    const auto rendered = renders / (std::string(platform.name) + ".mkv");
    run(MELT_PROGRAM, {"-quiet", project.string(), "-consumer", "avformat:" + rendered.string(), "vcodec=ffv1",
                       "an=1", "real_time=-2"});
    auto cuts = read_cut_list(platform_folder);
    ASSERT_TRUE(cuts) << cuts.error();
    std::vector<long> middles;
    for (const CutRow& row : *cuts) middles.push_back(std::lround(row.timeline_s * 30) + std::lround(row.duration_s * 30) / 2);
    const FrameMatch match = frame_match(platform_folder / (std::string(platform.name) + ".mp4"), rendered, middles);
    ASSERT_EQ(match.ssim.size(), middles.size());
    ASSERT_EQ(match.draft_luma.size(), middles.size());
    // Without the table these frames come out about 8 of 255 lighter; with it MLT's
    // 8-bit reading of the 10-bit clip leaves them up to 3 darker.
    for (std::size_t i = 0; i < middles.size(); ++i) {
      EXPECT_GE(match.ssim[i], 0.95) << "clip " << (*cuts)[i].input_id << " at frame " << middles[i];
      EXPECT_NEAR(match.project_luma[i], match.draft_luma[i], 4.0) << "clip " << (*cuts)[i].input_id;
    }
  }
}

TEST(MltProjectMelt, AFootagePathXmlCannotHoldLeavesOnlyTheProjectsOut) {
  TempDir media, out;
  const std::filesystem::path folder = media / "caf\xe9";
  std::filesystem::create_directory(folder);
  testing::make_video(media / "reference.mp4", {"red", "blue"}, 1.0);
  testing::make_video(folder / "clip.mp4", {"yellow", "purple"}, 1.5);

  const auto [run_folder, log] = run_kadrel(out.path(), media / "reference.mp4", {folder / "clip.mp4"});
  ASSERT_TRUE(std::filesystem::exists(run_folder / "Ready.txt")) << log;
  for (const Platform& platform : PLATFORMS) {
    const std::string name(platform.name);
    EXPECT_TRUE(std::filesystem::exists(run_folder / name / (name + ".mp4"))) << name;
    EXPECT_FALSE(std::filesystem::exists(run_folder / name / (name + ".mlt"))) << name;
    const std::string line =
        name + ".mlt" + std::string(MLT_PROJECT_LEFT_OUT) + display_path(folder / "clip.mp4") + "\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }
  // One line per platform, each whole, next to the run's own lines.
  std::size_t lines = 0;
  for (std::size_t at = log.find(MLT_PROJECT_LEFT_OUT); at != std::string::npos;
       at = log.find(MLT_PROJECT_LEFT_OUT, at + 1))
    ++lines;
  EXPECT_EQ(lines, PLATFORMS.size()) << log;
}

}  // namespace
}  // namespace kadrel
