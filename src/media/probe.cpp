#include "media/probe.h"

#include <nlohmann/json.hpp>

#include "system/files.h"
#include "common/json_text.h"
#include "common/parse_number.h"
#include "common/utf8.h"
#include "media/scenes.h"

namespace kadrel {
namespace {

// The string member `name` of a JSON object, or nullptr when absent or not a string.
const std::string* string_member(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

std::string string_or_empty(const nlohmann::json& object, const char* name) {
  const std::string* text = string_member(object, name);
  return text != nullptr ? *text : std::string();
}

bool has_codec_type(const nlohmann::json& stream, std::string_view type) {
  const std::string* codec_type = string_member(stream, "codec_type");
  return codec_type != nullptr && *codec_type == type;
}

// True when the stream's disposition sets the flag (ffprobe writes 0 or 1).
bool disposition(const nlohmann::json& stream, const char* flag) {
  if (!stream.is_object()) return false;
  auto dispositions = stream.find("disposition");
  if (dispositions == stream.end() || !dispositions->is_object()) return false;
  auto value = dispositions->find(flag);
  return value != dispositions->end() && value->is_number_integer() && value->get<long long>() != 0;
}

// A cover picture (attached_pic) is a video stream of one still, never the footage.
bool is_picture(const nlohmann::json& stream) {
  return has_codec_type(stream, "video") && !disposition(stream, "attached_pic");
}

// ffprobe names the codec only when FFmpeg knows it; a track of an unknown kind
// ("codec none") cannot be decoded.
bool is_decodable_sound(const nlohmann::json& stream) {
  const std::string* codec = string_member(stream, "codec_name");
  return has_codec_type(stream, "audio") && codec != nullptr && !codec->empty();
}

}  // namespace

bool has_media_extension(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  // extension() keeps the dot; a name without one (or ending in one) has no extension.
  if (extension.size() < 2) return false;
  std::string_view letters(extension);
  letters.remove_prefix(1);
  if (!is_valid_utf8(letters)) return false;
  std::string lowered(letters);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered == "mov" || lowered == "mp4" || lowered == "m4v";
}

std::expected<ProbeFacts, std::string> read_probe_output(std::string_view output) {
  auto root = json_parse(output);
  if (!root) return std::unexpected(root.error());
  if (!root->is_object()) return std::unexpected(NO_STREAMS);
  auto streams = root->find("streams");
  if (streams == root->end() || !streams->is_array()) return std::unexpected(NO_STREAMS);

  // ffprobe lists every stream in index order, so a stream's place is its index.
  const nlohmann::json* video = nullptr;
  int video_stream = -1, first_sound = -1, default_sound = -1;
  for (int index = 0; index < static_cast<int>(streams->size()); ++index) {
    const nlohmann::json& stream = (*streams)[static_cast<std::size_t>(index)];
    if (video == nullptr && is_picture(stream)) {
      video = &stream;
      video_stream = index;
    }
    if (!is_decodable_sound(stream)) continue;
    if (first_sound < 0) first_sound = index;
    if (default_sound < 0 && disposition(stream, "default")) default_sound = index;
  }
  if (video == nullptr) return std::unexpected(NO_VIDEO);
  // A track the file marks disabled (not default) is commentary or a spare; the one marked default is the sound.
  const int audio_stream = default_sound >= 0 ? default_sound : first_sound;

  const std::string* duration_text = string_member(*video, "duration");
  if (duration_text == nullptr) {
    auto format = root->find("format");
    if (format != root->end()) duration_text = string_member(*format, "duration");
  }
  if (duration_text == nullptr) return std::unexpected(MISSING_DURATION);

  auto duration = parse_decimal(*duration_text);
  if (!duration) return std::unexpected(duration.error());
  // Written so that NaN fails both comparisons and is refused.
  if (!(*duration >= SHORTEST_SHOT_SECONDS && *duration <= LONGEST_INPUT_SECONDS))
    return std::unexpected(DURATION_OUT_OF_RANGE);
  const ColourTags colour{string_or_empty(*video, "color_range"), string_or_empty(*video, "color_space"),
                          string_or_empty(*video, "color_transfer"), string_or_empty(*video, "color_primaries")};
  const PictureLayout picture{string_or_empty(*video, "pix_fmt"), string_or_empty(*video, "field_order")};
  return ProbeFacts{*duration, audio_stream >= 0, colour, video_stream, audio_stream, picture};
}

std::expected<MediaInfo, std::string> analyze_media(const ToolRunner& tools, const std::filesystem::path& input,
                                                    bool is_reference) {
  // With two dozen clips a bare "No video" leaves the user guessing which one.
  auto named = [&](std::string message) { return std::unexpected(input_message(input, message)); };

  auto path = canonical_path(input);
  if (!path) return named(path.error());
  // The extension is judged on the resolved name: a link clip.mp4 to clip.bin is refused.
  auto status = status_follow(*path);
  if (!status || !status->is_regular() || !has_media_extension(*path))
    return named(CHOOSE_MEDIA_FILE);

  auto command = tools.tool_command("ffprobe");
  if (!command) return std::unexpected(command.error());
  append_quicktime_only(command->arguments);
  command->arguments.insert(command->arguments.end(),
                            {"-show_entries", PROBE_ENTRIES, "-of", "json",
                             path->string()});
  auto probed = start_and_wait(tools, *command, {.inputs = {*path}});
  if (!probed) return named(probed.error());
  // A playlist or concat list under a media name: refused before it could open anything.
  if (format_refused(*probed)) return named(CHOOSE_MEDIA_FILE);
  if (auto failed = failure_message(*command, *probed)) return named(std::move(*failed));

  auto facts = read_probe_output(probed->standard_output);
  if (!facts) return named(facts.error());

  // Footage's sound is measured in the same decode; the reference's is never heard in a draft.
  const int measured_sound = !is_reference && facts->has_audio ? facts->audio_stream : -1;
  auto scan = scan_scenes(tools, *path, facts->duration, is_reference, facts->video_stream, measured_sound);
  if (!scan) {
    if (scan.error() == FFMPEG_MISSING) return std::unexpected(scan.error());
    return named(scan.error());
  }

  MediaInfo info{*path, std::move(scan->boundaries), facts->duration, facts->has_audio, facts->colour};
  info.loudness = scan->loudness;
  info.video_stream = facts->video_stream;
  // Without a sound to read, the index stays at its default and goes unread.
  if (facts->has_audio) info.audio_stream = facts->audio_stream;
  info.picture = facts->picture;
  return info;
}

std::string input_message(const std::filesystem::path& input, std::string_view message) {
  // A name written with a final slash has no file name of its own; the whole path then says which.
  const std::filesystem::path name = input.has_filename() ? input.filename() : input;
  return display_path(name) + ": " + std::string(message);
}

}  // namespace kadrel
