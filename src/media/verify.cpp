#include "media/verify.h"

#include "media/render.h"

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "system/files.h"
#include "common/json_text.h"
#include "common/number_text.h"
#include "common/parse_number.h"
#include "common/replace_all.h"

namespace kadrel {
namespace {

// A stream counts as playable only with its codec and a positive counted frame number.
std::optional<std::uint64_t> playable_frames(const nlohmann::json& stream, std::string_view codec) {
  if (!stream.is_object()) return std::nullopt;
  auto name = stream.find("codec_name");
  if (name == stream.end() || !name->is_string() || name->get_ref<const std::string&>() != codec)
    return std::nullopt;
  auto frames = stream.find("nb_read_frames");
  if (frames == stream.end() || !frames->is_string()) return std::nullopt;
  auto count = parse_unsigned(frames->get_ref<const std::string&>());
  if (!count || *count == 0) return std::nullopt;
  return *count;
}

struct PlayableStream {
  const nlohmann::json* stream = nullptr;
  std::uint64_t frames = 0;
};

PlayableStream first_playable(const nlohmann::json& streams, std::string_view codec) {
  for (const auto& stream : streams) {
    if (auto frames = playable_frames(stream, codec)) return {&stream, *frames};
  }
  return {};
}

bool equals_dimension(const nlohmann::json& stream, const char* name, std::uint32_t expected) {
  auto it = stream.find(name);
  return it != stream.end() && it->is_number_unsigned() && it->get<std::uint64_t>() == expected;
}

// The check of one duration member against the counted length; the unprefixed message on failure.
std::expected<void, std::string> check_duration(const nlohmann::json& object, double counted_seconds,
                                                double tolerance) {
  if (!object.is_object()) return std::unexpected(MISSING_RENDER_DURATION);
  auto member = object.find("duration");
  if (member == object.end() || !member->is_string()) return std::unexpected(MISSING_RENDER_DURATION);
  auto value = parse_decimal(member->get_ref<const std::string&>());
  if (!value) return std::unexpected(value.error());
  // Written so that NaN fails.
  if (!(*value > 0 && std::abs(*value - counted_seconds) <= tolerance))
    return std::unexpected(fill_placeholders(EXPECTED_SECONDS, {fixed_decimals(counted_seconds, 3), fixed_decimals(*value, 3)}));
  return {};
}

// Every check after the JSON syntax, returning the message before the path is put in front.
std::expected<void, std::string> check_streams(const nlohmann::json& root, std::uint32_t width,
                                               std::uint32_t height, double expected_seconds) {
  if (!root.is_object()) return std::unexpected(MISSING_STREAMS);
  auto streams = root.find("streams");
  if (streams == root.end() || !streams->is_array()) return std::unexpected(MISSING_STREAMS);

  const PlayableStream video = first_playable(*streams, "h264");
  if (video.stream == nullptr) return std::unexpected(MISSING_H264_VIDEO);
  const PlayableStream audio = first_playable(*streams, "aac");
  if (audio.stream == nullptr) return std::unexpected(MISSING_AAC_AUDIO);

  if (!equals_dimension(*video.stream, "width", width) || !equals_dimension(*video.stream, "height", height))
    return std::unexpected(fill_placeholders(EXPECTED_SIZE, {std::to_string(width), std::to_string(height)}));

  const std::uint64_t expected_frames = expected_frame_count(expected_seconds);
  if (expected_frames != video.frames)
    return std::unexpected(fill_placeholders(EXPECTED_FRAMES, {std::to_string(expected_frames), std::to_string(video.frames)}));

  const double counted_seconds = static_cast<double>(video.frames) / TIMELINE_FPS;
  if (auto ok = check_duration(*video.stream, counted_seconds, VIDEO_DURATION_TOLERANCE); !ok) return ok;
  if (auto ok = check_duration(*audio.stream, counted_seconds, AUDIO_DURATION_TOLERANCE); !ok) return ok;
  auto format = root.find("format");
  return check_duration(format == root.end() ? nlohmann::json() : *format, counted_seconds,
                        AUDIO_DURATION_TOLERANCE);
}

}  // namespace

std::uint64_t expected_frame_count(double expected_seconds) {
  // The draft was cut on the renderer's 30 fps grid; its last end frame is the count.
  const std::int64_t frames = timeline_frame(expected_seconds);
  return frames > 0 ? static_cast<std::uint64_t>(frames) : 0;
}

std::expected<void, std::string> check_render_probe(std::string_view output, const std::filesystem::path& mp4,
                                                    std::uint32_t width, std::uint32_t height,
                                                    double expected_seconds) {
  auto root = json_parse(output);
  if (!root) return std::unexpected(root.error());
  auto checked = check_streams(*root, width, height, expected_seconds);
  if (!checked) return std::unexpected(display_path(mp4) + ": " + checked.error());
  return {};
}

std::expected<void, std::string> verify_render(const ToolRunner& tools, const std::filesystem::path& mp4,
                                               std::uint32_t width, std::uint32_t height, double expected_seconds) {
  auto command = tools.tool_command("ffprobe");
  if (!command) return std::unexpected(command.error());
  // The draft is read as the MP4 it must be, whatever else the file may have become.
  append_quicktime_only(command->arguments);
  // ffprobe decodes on one thread unless told otherwise, which makes counting every
  // frame of a long draft the slowest step of a run whose shots come from the cache;
  // "auto" gives the decoders the processors ffmpeg's own would get.
  command->arguments.insert(command->arguments.end(),
                            {"-threads", "auto", "-count_frames", "-show_entries",
                             "stream=codec_name,width,height,duration,nb_read_frames:format=duration", "-of", "json",
                             mp4.string()});
  // Not run_tool: a warning on standard error already means the draft is not cleanly decodable.
  auto exit = start_and_wait(*command);
  if (!exit) return std::unexpected(exit.error());
  if (!exit->succeeded() || !exit->standard_error.empty())
    return std::unexpected(fill_placeholders(CANNOT_DECODE, {display_path(mp4)}));
  return check_render_probe(exit->standard_output, mp4, width, height, expected_seconds);
}

}  // namespace kadrel
