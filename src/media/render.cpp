#include "media/render.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "common/files.h"
#include "common/number_text.h"
#include "common/os_error.h"
#include "media/cut_list.h"

namespace kadrel {
namespace {

// Lifts timeline positions that land a hair below a half frame through summing.
constexpr double FRAME_TOLERANCE = 1e-9;

// The scratch file, created new, with one more descriptor per shot opened on it and
// placed at that shot's first sample. Its entry is removed before returning, on
// success or failure: only the open descriptors keep the data.
std::expected<void, std::string> open_scratch_audio(DraftRender& render) {
  const std::filesystem::path path = render.folder / SCRATCH_AUDIO_FILE;
  render.scratch.reset(::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666));
  if (!render.scratch.valid()) return std::unexpected(last_os_error());
  // Opened by name, each descriptor has a position of its own (a duplicate would
  // share one), so shots encoded at once write side by side instead of interleaved.
  std::expected<void, std::string> opened;
  render.shot_audio.reserve(render.spans.size());
  for (const FrameSpan& span : render.spans) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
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

double rendered_seconds(FrameSpan span) { return static_cast<double>(span.count()) / TIMELINE_FPS; }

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

std::string canvas_filter(std::uint32_t width, std::uint32_t height) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  return "fps=" + std::to_string(TIMELINE_FPS) + ":start_time=0,tpad=stop_mode=clone:stop=2,scale=" + w + ":" + h +
         ":force_original_aspect_ratio=decrease:force_divisible_by=2,pad=" + w + ":" + h +
         ":(ow-iw)/2:(oh-ih)/2:black,setsar=1,format=yuv420p";
}

std::string shot_audio_graph(int audio_input, std::int64_t samples) {
  return "[" + std::to_string(audio_input) +
         ":a:0]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=stereo,apad,atrim=end_sample=" +
         std::to_string(samples) + ",asplit[shot][pcm]";
}

std::vector<std::string> shot_arguments(const MediaInfo& clip, const Shot& shot, FrameSpan span, Canvas canvas,
                                        const std::filesystem::path& shot_file) {
  std::vector<std::string> args;
  append(args, {"-ss", ffmpeg_number(shot.in_point), "-t", ffmpeg_number(shot.duration)});
  append_quicktime_only(args);
  append(args, {"-i", clip.path.string()});
  if (!clip.has_audio) append(args, {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo"});
  append(args, {"-filter_complex", shot_audio_graph(clip.has_audio ? 0 : 1, span.count() * SAMPLES_PER_FRAME)});
  append(args, {"-map", "0:v:0", "-map", "[shot]", "-t", ffmpeg_number(rendered_seconds(span)), "-vf",
                canvas_filter(canvas.width, canvas.height), "-movie_timescale", "48000", "-c:a", "aac", "-c:v",
                "libx264", "-crf", "19", "-preset", "veryfast", "-threads", "4", shot_file.string()});
  append(args, {"-map", "[pcm]", "-f", "f32le", "pipe:1"});
  return args;
}

std::vector<std::string> join_arguments(const std::filesystem::path& concat_list,
                                        const std::filesystem::path& joined) {
  return {"-copyts", "-f", "concat", "-safe", "1", "-i", concat_list.string(), "-f", "f32le", "-ar", "48000",
          "-ac", "2", "-i", "pipe:0", "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac",
          "-movie_timescale", "48000", "-movflags", "+faststart", joined.string()};
}

std::expected<DraftRender, std::string> begin_draft_render(const std::filesystem::path& platform_folder,
                                                           const Platform& platform,
                                                           std::span<const MediaInfo> footage,
                                                           std::span<const Shot> plan) {
  DraftRender render;
  render.folder = platform_folder;
  render.platform = &platform;
  render.footage = footage;
  render.plan.assign(plan.begin(), plan.end());
  render.spans = timeline_spans(plan);
  render.canvas = Canvas{platform.width, platform.height};
  if (auto opened = open_scratch_audio(render); !opened) return std::unexpected(std::move(opened.error()));
  return render;
}

std::expected<void, std::string> render_shot(const ToolRunner& tools, DraftRender& render, std::size_t index) {
  const Shot& shot = render.plan[index];
  auto command = tools.ffmpeg_command();
  if (!command) return std::unexpected(command.error());
  std::vector<std::string> args = shot_arguments(render.footage[shot.clip], shot, render.spans[index], render.canvas,
                                                 render.folder / shot_file_name(index));
  command->arguments.insert(command->arguments.end(), std::make_move_iterator(args.begin()),
                            std::make_move_iterator(args.end()));
  command->stdout_fd = render.shot_audio[index].get();
  auto rendered = run_tool(*command);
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
    concat_list += "file '" + shot_file_name(i) + "'\n";
    cut_list += format_cut_row(
        {static_cast<double>(span.start) / TIMELINE_FPS, shot.clip + 1, shot.in_point, rendered_seconds(span)});
  }
  if (auto written = write_new_file(render.folder / CUT_LIST_FILE, cut_list); !written)
    return std::unexpected(written.error());
  if (auto written = write_new_file(render.folder / CONCAT_LIST_FILE, concat_list); !written)
    return std::unexpected(written.error());
  if (::lseek(render.scratch.get(), 0, SEEK_SET) != 0) return std::unexpected(last_os_error());

  const std::filesystem::path joined = render.folder / (std::string(render.platform->name) + ".mp4");
  auto command = tools.ffmpeg_command();
  if (!command) return std::unexpected(command.error());
  command->stdin_fd = render.scratch.get();
  std::vector<std::string> args = join_arguments(render.folder / CONCAT_LIST_FILE, joined);
  command->arguments.insert(command->arguments.end(), std::make_move_iterator(args.begin()),
                            std::make_move_iterator(args.end()));
  auto joined_run = run_tool(*command);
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
