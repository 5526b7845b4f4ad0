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

std::expected<UniqueFd, std::string> create_scratch_audio(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / SCRATCH_AUDIO_FILE;
  UniqueFd fd(::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666));
  if (!fd.valid()) return std::unexpected(last_os_error());
  // Only the open handle keeps the data; nothing is left in the folder whatever happens.
  if (::unlink(path.c_str()) != 0) return std::unexpected(last_os_error());
  return fd;
}

std::expected<UniqueFd, std::string> duplicate(int fd) {
  UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!copy.valid()) return std::unexpected(last_os_error());
  return copy;
}

void append(std::vector<std::string>& arguments, std::initializer_list<std::string> more) {
  arguments.insert(arguments.end(), more);
}

void append(std::vector<std::string>& arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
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
  const double rendered_seconds = static_cast<double>(span.count()) / TIMELINE_FPS;
  std::vector<std::string> args;
  append(args, {"-ss", ffmpeg_number(shot.in_point), "-t", ffmpeg_number(shot.duration)});
  append_quicktime_only(args);
  append(args, {"-i", clip.path.string()});
  if (!clip.has_audio) append(args, {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo"});
  append(args, {"-filter_complex", shot_audio_graph(clip.has_audio ? 0 : 1, span.count() * SAMPLES_PER_FRAME)});
  append(args, {"-map", "0:v:0", "-map", "[shot]", "-t", ffmpeg_number(rendered_seconds), "-vf",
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

std::expected<std::filesystem::path, std::string> render_draft(const ToolRunner& tools,
                                                               const std::filesystem::path& platform_folder,
                                                               const Platform& platform,
                                                               std::span<const MediaInfo> footage,
                                                               std::span<const Shot> plan) {
  auto scratch = create_scratch_audio(platform_folder);
  if (!scratch) return std::unexpected(scratch.error());

  std::string cut_list = CUT_LIST_HEADER;
  std::string concat_list;
  const Canvas canvas{platform.width, platform.height};
  const std::vector<FrameSpan> spans = timeline_spans(plan);

  for (std::size_t i = 0; i < plan.size(); ++i) {
    const Shot& shot = plan[i];
    const FrameSpan span = spans[i];
    const std::string name = shot_file_name(i);

    auto command = tools.ffmpeg_command();
    if (!command) return std::unexpected(command.error());
    append(command->arguments, shot_arguments(footage[shot.clip], shot, span, canvas, platform_folder / name));

    // The duplicate shares the scratch file's position, so each shot's PCM follows the last.
    auto pcm_out = duplicate(scratch->get());
    if (!pcm_out) return std::unexpected(pcm_out.error());
    command->stdout_fd = pcm_out->get();
    auto rendered = run_tool(*command);
    if (!rendered) return std::unexpected(rendered.error());

    concat_list += "file '" + name + "'\n";
    cut_list += format_cut_row({static_cast<double>(span.start) / TIMELINE_FPS, shot.clip + 1, shot.in_point,
                                static_cast<double>(span.count()) / TIMELINE_FPS});
  }

  if (auto written = write_new_file(platform_folder / CUT_LIST_FILE, cut_list); !written)
    return std::unexpected(written.error());
  if (auto written = write_new_file(platform_folder / CONCAT_LIST_FILE, concat_list); !written)
    return std::unexpected(written.error());
  if (::lseek(scratch->get(), 0, SEEK_SET) != 0) return std::unexpected(last_os_error());

  const std::filesystem::path joined = platform_folder / (std::string(platform.name) + ".mp4");
  auto command = tools.ffmpeg_command();
  if (!command) return std::unexpected(command.error());
  command->stdin_fd = scratch->get();
  append(command->arguments, join_arguments(platform_folder / CONCAT_LIST_FILE, joined));
  auto joined_run = run_tool(*command);
  if (!joined_run) return std::unexpected(joined_run.error());
  return joined;
}

}  // namespace kadrel
