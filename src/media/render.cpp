#include "media/render.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <string_view>

#include "system/files.h"
#include "common/number_text.h"
#include "system/os_error.h"
#include "media/cut_list.h"
#include "media/loudness.h"
#include "system/processors.h"

namespace kadrel {
namespace {

// Lifts timeline positions that land a hair below a half frame through summing.
constexpr double FRAME_TOLERANCE = 1e-9;

// Every shot leaves the chain saying BT.709, limited range, so the joined file, which
// carries the first shot's stream header, describes all of its shots truly.
constexpr const char* BT709_TAGS = "setparams=range=tv:color_primaries=bt709:color_trc=bt709:colorspace=bt709";

// ffprobe's names that zscale reads under the same name; anything else (including
// "unknown") counts as unsaid. Only names from these tables reach the filter text.
constexpr std::string_view KNOWN_TRANSFERS[] = {
    "bt709", "smpte170m", "bt470m", "bt470bg", "linear", "log100", "log316", "iec61966-2-4", "iec61966-2-1",
    "bt2020-10", "bt2020-12", "smpte2084", "arib-std-b67"};
constexpr std::string_view KNOWN_PRIMARIES[] = {"bt709",    "bt470m",   "bt470bg",  "smpte170m", "smpte240m", "film",
                                                "bt2020",   "smpte428", "smpte431", "smpte432",  "jedec-p22",
                                                "ebu3213"};
constexpr std::string_view KNOWN_MATRICES[] = {"bt709", "fcc", "bt470bg", "smpte170m", "ycgco", "bt2020nc", "bt2020c"};
// Transfers that are BT.709's curve under another name.
constexpr std::string_view BT709_CURVES[] = {"bt709", "smpte170m", "bt2020-10", "bt2020-12"};
constexpr std::string_view HDR_TRANSFERS[] = {"smpte2084", "arib-std-b67"};
// Pixel formats (ffprobe's pix_fmt) that hold R'G'B' rather than YUV: QuickTime
// Animation, PNG, screen recorders. Their colour tags, if any, say nothing of a matrix.
constexpr std::string_view RGB_FORMATS[] = {"rgb", "bgr", "argb", "abgr", "0rgb", "0bgr", "gbr", "pal8", "x2rgb",
                                            "x2bgr"};
// Pixel formats with an alpha plane, which is composited over black.
constexpr std::string_view ALPHA_FORMATS[] = {"yuva", "gbrap", "ya", "argb", "abgr", "rgba", "bgra"};

template <std::size_t N>
bool listed(const std::string_view (&table)[N], std::string_view name) {
  for (std::string_view entry : table)
    if (entry == name) return true;
  return false;
}

// True when `name` begins with one of the table's entries.
template <std::size_t N>
bool begins_with_one_of(const std::string_view (&table)[N], std::string_view name) {
  for (std::string_view entry : table)
    if (name.starts_with(entry)) return true;
  return false;
}

// The known name, or `otherwise` when the stream is silent or says something unknown.
template <std::size_t N>
std::string known_or(const std::string_view (&table)[N], const std::string& name, const char* otherwise) {
  return listed(table, name) ? name : std::string(otherwise);
}

// What the chain does with one clip's colour, and the source description zscale gets.
struct ColourPlan {
  enum Kind { TAG_ONLY, CONVERT, TONE_MAP } kind = TAG_ONLY;
  std::string range, matrix, primaries, transfer;
};

ColourPlan plan_colour(const ColourTags& colour, const PictureLayout& picture) {
  ColourPlan plan;
  // R'G'B' pixels are made into BT.709 YUV as R'G'B', whatever the stream's tags say:
  // zscale reads such frames without a matrix, full range, here in BT.709's primaries
  // and curve (sRGB's, near enough). Only tagging them would leave the conversion to
  // swscale's default matrix, BT.601.
  if (begins_with_one_of(RGB_FORMATS, picture.pixel_format))
    return {ColourPlan::CONVERT, "full", "bt709", "bt709", "bt709"};
  const bool hdr = listed(HDR_TRANSFERS, colour.transfer);
  // HDR footage without matrix or primaries is BT.2020 in practice; SDR defaults to BT.709.
  plan.matrix = known_or(KNOWN_MATRICES, colour.matrix, hdr ? "bt2020nc" : "bt709");
  plan.primaries = known_or(KNOWN_PRIMARIES, colour.primaries, hdr ? "bt2020" : "bt709");
  plan.transfer = known_or(KNOWN_TRANSFERS, colour.transfer, "bt709");
  plan.range = colour.range == "pc" ? "full" : "limited";
  if (hdr) {
    plan.kind = ColourPlan::TONE_MAP;
  } else if (plan.matrix != "bt709" || plan.primaries != "bt709" || !listed(BT709_CURVES, plan.transfer) ||
             plan.range != "limited") {
    plan.kind = ColourPlan::CONVERT;
  }
  return plan;
}

// The scratch file, created new, with one more descriptor per shot opened on it and
// placed at that shot's first sample. Its entry is removed before returning, on
// success or failure: only the open descriptors keep the data.
std::expected<void, std::string> open_scratch_audio(DraftRender& render) {
  const std::filesystem::path path = render.folder / SCRATCH_AUDIO_FILE;
  render.scratch.reset(::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666));
  if (!render.scratch.valid()) return std::unexpected(last_os_error());
  // Opened by name, each descriptor has a position of its own (a duplicate would
  // share one), so shots encoded at once write side by side instead of interleaved.
  // Readable too, so that what an encode wrote there can be kept in the cache.
  std::expected<void, std::string> opened;
  render.shot_audio.reserve(render.spans.size());
  for (const FrameSpan& span : render.spans) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.valid() || ::lseek(fd.get(), static_cast<off_t>(span.start * PCM_BYTES_PER_FRAME), SEEK_SET) < 0) {
      opened = std::unexpected(last_os_error());
      break;
    }
    render.shot_audio.push_back(std::move(fd));
  }
  if (::unlink(path.c_str()) != 0 && opened) opened = std::unexpected(last_os_error());
  return opened;
}

void append(std::vector<std::string>& arguments, std::initializer_list<std::string> more) {
  arguments.insert(arguments.end(), more);
}

// FFmpeg copies an input's metadata and chapters into its output unless told not to:
// a phone's position, a title, the device, a chapter track (which also rounds each
// shot's length to the millisecond and so drifts the join). The files keep only what
// FFmpeg writes itself.
void append_no_footage_metadata(std::vector<std::string>& arguments) {
  append(arguments, {"-map_metadata", "-1", "-map_chapters", "-1"});
}

double rendered_seconds(FrameSpan span) { return static_cast<double>(span.count()) / TIMELINE_FPS; }

// The loudness (and true peak, when asked) of the whole scratch audio, through
// `sound_filter` first where one is given; the audio is known by its content, whose
// digest is `pcm_digest` when it has been read already.
std::expected<LoudnessReading, std::string> measure_pcm_loudness(const ToolRunner& tools, DraftRender& render,
                                                                 bool true_peak, std::string_view sound_filter,
                                                                 const std::string& pcm_digest) {
  if (::lseek(render.scratch.get(), 0, SEEK_SET) != 0) return std::unexpected(last_os_error());
  auto command = tools.ffmpeg_command();
  if (!command) return std::unexpected(command.error());
  command->stdin_fd = render.scratch.get();
  std::vector<std::string> args = pcm_loudness_arguments(true_peak, sound_filter);
  command->arguments.insert(command->arguments.end(), std::make_move_iterator(args.begin()),
                            std::make_move_iterator(args.end()));
  auto output = run_tool(tools, *command, ToolFiles{.input_by_content = true, .input_digest = pcm_digest});
  if (!output) return std::unexpected(output.error());
  return read_loudness(*output);
}

}  // namespace

std::int64_t timeline_frame(double seconds) {
  return std::llround(seconds * TIMELINE_FPS + FRAME_TOLERANCE);
}

std::vector<FrameSpan> timeline_spans(std::span<const Shot> plan) {
  std::vector<FrameSpan> spans;
  double elapsed = 0;
  for (const Shot& shot : plan) {
    const std::int64_t start = timeline_frame(elapsed);
    elapsed += shot.duration;
    spans.push_back({start, timeline_frame(elapsed)});
  }
  return spans;
}

std::string shot_file_name(std::size_t index) {
  std::string number = std::to_string(index);
  if (number.size() < 2) number.insert(0, 2 - number.size(), '0');
  return "shot-" + number + ".mp4";
}

std::string canvas_filter(std::uint32_t width, std::uint32_t height, const ColourTags& colour,
                          const std::filesystem::path& tone_map_lut, const PictureLayout& picture) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  // The fit is worked out on the display shape (stored size times sample aspect), so
  // anamorphic pictures keep their shape; for square pixels these are exactly the
  // sizes force_original_aspect_ratio=decrease:force_divisible_by=2 gives.
  const std::string fit = "w='trunc(min(" + w + ",round(" + h + "*iw*sar/ih))/2)*2':h='trunc(min(" + h +
                          ",round(" + w + "*ih/(iw*sar)))/2)*2'";
  const ColourPlan plan = plan_colour(colour, picture);
  std::string fitted;
  // What is transparent shows the canvas's black: the colour is scaled by its alpha
  // (limited-range YUV about its black and grey), and the alpha plane then dropped.
  if (begins_with_one_of(ALPHA_FORMATS, picture.pixel_format)) fitted = "premultiply=inplace=1,";
  if (plan.kind == ColourPlan::TAG_ONLY) {
    fitted += "scale=" + fit;
  } else if (plan.kind == ColourPlan::TONE_MAP) {
    // zscale fits and turns the pixels into the source's own R'G'B' (from the matrix
    // and range given here, never from what the decoder guessed), in floats so nothing
    // is lost or clipped; the table takes them to tone-mapped linear light in BT.709
    // primaries, and zscale makes limited-range BT.709 YUV of that (the frames still
    // carry the source's tags, so the table's colour is spelt out).
    fitted += "zscale=" + fit + ":f=bicubic:rin=" + plan.range + ":min=" + plan.matrix +
              ":m=gbr:r=full,format=gbrpf32le,lut3d=file=" + filter_graph_value(tone_map_lut.string()) +
              ",zscale=tin=linear:pin=bt709:t=bt709:p=bt709:m=bt709:r=tv,format=yuv420p";
  } else {
    // zscale fits and converts in one pass; it reads the source's colour from these
    // options, never from what the decoder guessed.
    fitted += "zscale=" + fit + ":f=bicubic:rin=" + plan.range + ":min=" + plan.matrix + ":pin=" + plan.primaries +
              ":tin=" + plan.transfer + ":t=bt709:m=bt709:p=bt709:r=tv,format=yuv420p";
  }
  // Fields are woven into whole frames before the timeline picks its frames: bwdif
  // makes a frame of each field, so 50 or 60 fields a second keep their motion at 30 fps.
  std::string deinterlaced;
  if (const FieldOrder order = field_order(picture); order != FieldOrder::Progressive)
    deinterlaced = std::string("bwdif=mode=send_field:parity=") + (order == FieldOrder::TopFirst ? "tff" : "bff") +
                   ":deint=all,";
  return deinterlaced + "fps=" + std::to_string(TIMELINE_FPS) + ":start_time=0,tpad=stop_mode=clone:stop=2," + fitted +
         ",pad=" + w + ":" + h + ":(ow-iw)/2:(oh-ih)/2:black,setsar=1,format=yuv420p," + BT709_TAGS;
}

FieldOrder field_order(const PictureLayout& picture) {
  // ffprobe's names: the first letter is the field coded first, the second the one shown first.
  if (picture.field_order == "tt" || picture.field_order == "bt") return FieldOrder::TopFirst;
  if (picture.field_order == "bb" || picture.field_order == "tb") return FieldOrder::BottomFirst;
  return FieldOrder::Progressive;
}

ToneMapSignal tone_map_signal(const ColourTags& colour, const PictureLayout& picture) {
  const ColourPlan plan = plan_colour(colour, picture);
  if (plan.kind != ColourPlan::TONE_MAP) return {};
  return {true, plan.transfer, plan.primaries, plan.matrix};
}

std::string shot_audio_graph(std::string_view source, std::int64_t samples, double gain_db) {
  std::string gain = gain_filter(gain_db);
  if (!gain.empty()) gain += ",";
  return "[" + std::string(source) + "]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=stereo," + gain +
         "apad,atrim=end_sample=" + std::to_string(samples) + ",asplit[shot][pcm]";
}

std::vector<std::string> shot_arguments(const MediaInfo& clip, const Shot& shot, FrameSpan span, Canvas canvas,
                                        const std::filesystem::path& shot_file,
                                        const std::filesystem::path& tone_map_lut, std::size_t filter_threads) {
  std::vector<std::string> args;
  // The tone-mapping's conversions and lookup run on the filter threads (by default as
  // many as the encoder's), in step with decoding and encoding; left to fewer than the
  // machine has, they hold the whole encode up.
  if (plan_colour(clip.colour, clip.picture).kind == ColourPlan::TONE_MAP)
    append(args, {"-filter_threads", std::to_string(filter_threads)});
  // Without accurate seeking the frames before the in-point reach the chain with
  // negative times, and fps=30:start_time=0 keeps the one on screen at 0. The read is
  // bounded by the output's -t and the audio's atrim at the rendered length: an input
  // -t would count from the keyframe instead and cut the shot short.
  append(args, {"-noaccurate_seek", "-ss", ffmpeg_number(shot.in_point)});
  append_quicktime_only(args);
  append(args, {"-i", clip.path.string()});
  if (!clip.has_audio) append(args, {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo"});
  // The clip's streams by index, as the probe chose them: never a cover picture or a
  // disabled track, and nothing else of the clip (chapters, subtitles, data, timecode).
  const std::string sound = clip.has_audio ? "0:" + std::to_string(clip.audio_stream) : std::string("1:a:0");
  // The gain goes before the split, so the shot file and the join hear the same sound.
  append(args, {"-filter_complex", shot_audio_graph(sound, span.count() * SAMPLES_PER_FRAME, shot_gain_db(clip))});
  append(args, {"-map", "0:" + std::to_string(clip.video_stream), "-map", "[shot]"});
  append_no_footage_metadata(args);
  append(args, {"-t",
                ffmpeg_number(rendered_seconds(span)), "-vf",
                canvas_filter(canvas.width, canvas.height, clip.colour, tone_map_lut, clip.picture),
                "-movie_timescale", "48000",
                "-c:a", "aac", "-c:v", "libx264", "-crf", "19", "-preset", "veryfast", "-threads", "4",
                // With its lookahead thread, x264 takes the lookahead's decisions whenever
                // that thread gets to them: 32 encodes at once of one shot's raw frames came
                // out two ways (the same frame types, other block quantisers from MB-tree).
                // Without it they are taken at fixed points of the stream, so the same
                // command always writes the same bytes (the run encodes more shots at once
                // to keep the processors busy instead).
                "-x264-params", "sync-lookahead=0", shot_file.string()});
  append(args, {"-map", "[pcm]", "-f", "f32le", "pipe:1"});
  return args;
}

bool concat_resolves_bare_names(const std::filesystem::path& folder) {
  const std::string text = folder.string();
  if (text.find_first_of("#?") != std::string::npos) return false;
  // A relative path whose first component holds a colon reads as a URL scheme.
  return folder.is_absolute() || text.substr(0, text.find('/')).find(':') == std::string::npos;
}

std::string concat_entry(const std::filesystem::path& shot_file) {
  if (concat_resolves_bare_names(shot_file.parent_path()))
    return "file '" + shot_file.filename().string() + "'\n";
  // Inside single quotes only the quote itself needs care: close, escape it, reopen.
  std::string quoted;
  for (char c : "file:" + shot_file.string()) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return "file '" + quoted + "'\n";
}

std::vector<std::string> join_arguments(const std::filesystem::path& concat_list,
                                        const std::filesystem::path& joined, std::string_view sound_filter) {
  const char* safe = concat_resolves_bare_names(concat_list.parent_path()) ? "1" : "0";
  std::vector<std::string> args = {"-copyts", "-f", "concat", "-safe", safe, "-i", concat_list.string(),
                                   "-f", "f32le", "-ar", "48000", "-ac", "2", "-i", "pipe:0",
                                   "-map", "0:v:0", "-map", "1:a:0"};
  if (!sound_filter.empty()) append(args, {"-af", std::string(sound_filter)});
  append_no_footage_metadata(args);
  append(args, {"-c:v", "copy", "-c:a", "aac", "-movie_timescale", "48000", "-movflags", "+faststart",
                joined.string()});
  return args;
}

std::vector<std::string> pcm_loudness_arguments(bool true_peak, std::string_view sound_filter) {
  std::string filters(sound_filter);
  if (!filters.empty()) filters += ",";
  // The common whitelist (files only) holds for the first input: the standard input is this one.
  return {"-protocol_whitelist", "pipe", "-f", "f32le", "-ar", "48000", "-ac", "2", "-i", "pipe:0",
          "-af", filters + loudness_meter(true_peak), "-f", "null", "-"};
}

std::vector<double> shot_gains_in_draft(const DraftRender& render) {
  std::vector<double> gains;
  for (const Shot& shot : render.plan) {
    const MediaInfo& clip = render.footage[shot.clip];
    gains.push_back(clip.has_audio ? gain_in_draft_db(shot_gain_db(clip), render.draft_gain_db) : 0.0);
  }
  return gains;
}

std::expected<DraftRender, std::string> begin_draft_render(const std::filesystem::path& platform_folder,
                                                           const Platform& platform,
                                                           std::span<const MediaInfo> footage,
                                                           std::span<const Shot> plan,
                                                           std::shared_ptr<ToneMapLuts> tone_maps) {
  DraftRender render;
  render.folder = platform_folder;
  render.platform = &platform;
  render.footage = footage;
  render.plan.assign(plan.begin(), plan.end());
  render.spans = timeline_spans(plan);
  render.canvas = Canvas{platform.width, platform.height};
  render.tone_maps = tone_maps ? std::move(tone_maps) : std::make_shared<ToneMapLuts>();
  render.filter_threads = usable_processors();
  if (auto opened = open_scratch_audio(render); !opened) return std::unexpected(std::move(opened.error()));
  return render;
}

std::expected<void, std::string> render_shot(const ToolRunner& tools, DraftRender& render, std::size_t index) {
  const Shot& shot = render.plan[index];
  const MediaInfo& clip = render.footage[shot.clip];
  auto command = tools.ffmpeg_command();
  if (!command) return std::unexpected(command.error());
  std::filesystem::path tone_map_lut;
  if (const ToneMapSignal signal = tone_map_signal(clip.colour, clip.picture); signal.needed) {
    auto lut = render.tone_maps->lut(tools, signal.transfer, signal.primaries);
    if (!lut) return std::unexpected(std::move(lut.error()));
    tone_map_lut = std::move(*lut);
  }
  const std::filesystem::path shot_file = render.folder / shot_file_name(index);
  std::vector<std::string> args = shot_arguments(clip, shot, render.spans[index], render.canvas, shot_file,
                                                 tone_map_lut, render.filter_threads);
  command->arguments.insert(command->arguments.end(), std::make_move_iterator(args.begin()),
                            std::make_move_iterator(args.end()));
  command->stdout_fd = render.shot_audio[index].get();
  // The clip is known by its version, the run's own table by its content.
  ToolFiles files{{clip.path}, {shot_file}, {}};
  if (!tone_map_lut.empty()) files.by_content.push_back({tone_map_lut, filter_graph_value(tone_map_lut.string())});
  auto rendered = run_tool(tools, *command, files);
  render.shot_audio[index].reset();  // only this thread touches this shot's descriptor
  if (!rendered) return std::unexpected(rendered.error());
  return {};
}

std::expected<std::filesystem::path, std::string> join_draft(const ToolRunner& tools, DraftRender& render) {
  std::string cut_list = CUT_LIST_HEADER;
  std::string concat_list;
  for (std::size_t i = 0; i < render.plan.size(); ++i) {
    const Shot& shot = render.plan[i];
    const FrameSpan span = render.spans[i];
    concat_list += concat_entry(render.folder / shot_file_name(i));
    cut_list += format_cut_row(
        {static_cast<double>(span.start) / TIMELINE_FPS, shot.clip + 1, shot.in_point, rendered_seconds(span)});
  }
  if (auto written = write_new_file(render.folder / CUT_LIST_FILE, cut_list); !written)
    return std::unexpected(written.error());
  if (auto written = write_new_file(render.folder / CONCAT_LIST_FILE, concat_list); !written)
    return std::unexpected(written.error());

  // Every shot's sound is in: the commands that read it in turn know it by one reading.
  std::string pcm_digest;
  if (tools.cache() != nullptr) {
    if (::lseek(render.scratch.get(), 0, SEEK_SET) != 0) return std::unexpected(last_os_error());
    pcm_digest = standard_input_digest(render.scratch.get()).value_or("");
  }

  // A draft of silent clips is joined as it is: there is nothing to level.
  std::string sound_filter;
  if (plan_has_sound(render.footage, render.plan)) {
    auto measured = measure_pcm_loudness(tools, render, true, {}, pcm_digest);
    if (!measured) return std::unexpected(measured.error());
    double gain = draft_gain_db(measured->integrated_lufs);
    // Sound whose peaks stay under the ceiling needs no limiter, and the join spares
    // its oversampling. Limiting loud peaks takes loudness with them; measured through
    // the limiter once more, the gain makes up what it took.
    const bool limited = limiter_engages(measured->true_peak_dbtp, gain);
    if (limited) {
      auto through_limiter = measure_pcm_loudness(tools, render, false, draft_sound_filter(gain), pcm_digest);
      if (!through_limiter) return std::unexpected(through_limiter.error());
      gain = corrected_draft_gain_db(gain, through_limiter->integrated_lufs);
    }
    render.draft_gain_db = gain;
    sound_filter = limited ? draft_sound_filter(gain) : gain_filter(gain);
  }
  if (::lseek(render.scratch.get(), 0, SEEK_SET) != 0) return std::unexpected(last_os_error());

  const std::filesystem::path joined = render.folder / (std::string(render.platform->name) + ".mp4");
  auto command = tools.ffmpeg_command();
  if (!command) return std::unexpected(command.error());
  command->stdin_fd = render.scratch.get();
  std::vector<std::string> args = join_arguments(render.folder / CONCAT_LIST_FILE, joined, sound_filter);
  command->arguments.insert(command->arguments.end(), std::make_move_iterator(args.begin()),
                            std::make_move_iterator(args.end()));
  // The list, the shots it names and the PCM are this run's own: known by their content.
  const std::filesystem::path list_file = render.folder / CONCAT_LIST_FILE;
  ToolFiles files{{}, {joined}, {{list_file, list_file.string()}}, true, pcm_digest};
  for (std::size_t i = 0; i < render.plan.size(); ++i)
    files.by_content.push_back({render.folder / shot_file_name(i), {}});
  auto joined_run = run_tool(tools, *command, files);
  if (!joined_run) return std::unexpected(joined_run.error());
  return joined;
}

std::expected<std::filesystem::path, std::string> render_draft(const ToolRunner& tools,
                                                               const std::filesystem::path& platform_folder,
                                                               const Platform& platform,
                                                               std::span<const MediaInfo> footage,
                                                               std::span<const Shot> plan) {
  auto render = begin_draft_render(platform_folder, platform, footage, plan);
  if (!render) return std::unexpected(render.error());
  for (std::size_t i = 0; i < plan.size(); ++i)
    if (auto rendered = render_shot(tools, *render, i); !rendered) return std::unexpected(rendered.error());
  return join_draft(tools, *render);
}

}  // namespace kadrel
