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

  const nlohmann::json* video = nullptr;
  bool has_audio = false;
  for (const auto& stream : *streams) {
    if (video == nullptr && has_codec_type(stream, "video")) video = &stream;
    if (has_codec_type(stream, "audio")) has_audio = true;
  }
  if (video == nullptr) return std::unexpected(NO_VIDEO);

  const std::string* duration_text = string_member(*video, "duration");
  if (duration_text == nullptr) {
    auto format = root->find("format");
    if (format != root->end()) duration_text = string_member(*format, "duration");
  }
  if (duration_text == nullptr) return std::unexpected(MISSING_DURATION);

  auto duration = parse_decimal(*duration_text);
  if (!duration) return std::unexpected(duration.error());
  // Written so that NaN fails both comparisons and is refused.
  if (!(*duration >= SHORTEST_INPUT_SECONDS && *duration <= LONGEST_INPUT_SECONDS))
    return std::unexpected(DURATION_OUT_OF_RANGE);
  const ColourTags colour{string_or_empty(*video, "color_range"), string_or_empty(*video, "color_space"),
                          string_or_empty(*video, "color_transfer"), string_or_empty(*video, "color_primaries")};
  return ProbeFacts{*duration, has_audio, colour};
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

  auto boundaries = detect_scene_boundaries(tools, *path, facts->duration, is_reference);
  if (!boundaries) {
    if (boundaries.error() == FFMPEG_MISSING) return std::unexpected(boundaries.error());
    return named(boundaries.error());
  }

  return MediaInfo{*path, std::move(*boundaries), facts->duration, facts->has_audio, facts->colour};
}

std::string input_message(const std::filesystem::path& input, std::string_view message) {
  // A name written with a final slash has no file name of its own; the whole path then says which.
  const std::filesystem::path name = input.has_filename() ? input.filename() : input;
  return display_path(name) + ": " + std::string(message);
}

}  // namespace kadrel
