#pragma once
// The media probe: validates one input, asks ffprobe for its streams and
// duration, and measures its shot boundaries with the scene pass (scenes.h).
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "media/media_info.h"
#include "media/tool_runner.h"

namespace kadrel {

inline constexpr const char* CHOOSE_MEDIA_FILE = "Choose a local MOV, MP4 or M4V file";
inline constexpr const char* NO_STREAMS = "No streams";
inline constexpr const char* NO_VIDEO = "No video";
inline constexpr const char* MISSING_DURATION = "Missing duration";
inline constexpr const char* DURATION_OUT_OF_RANGE = "Choose clips between 0.4 seconds and 24 hours";

/// The longest accepted input, in seconds (inclusive); the shortest is SHORTEST_SHOT_SECONDS.
inline constexpr double LONGEST_INPUT_SECONDS = 86400.0;
static_assert(SHORTEST_SHOT_SECONDS == 0.4 && LONGEST_INPUT_SECONDS == 86400.0,
              "DURATION_OUT_OF_RANGE spells out both limits");

/// What the probe's JSON says about one input.
struct ProbeFacts {
  double duration = 0;  ///< seconds, within the accepted range
  bool has_audio = false;
  ColourTags colour;  ///< the video stream's string colour fields
  int video_stream = 0;   ///< index of the video stream among all streams
  int audio_stream = -1;  ///< index of the chosen audio stream, -1 without one
  PictureLayout picture;  ///< the video stream's pixel format and field order
};

/// True when the path's extension is valid UTF-8 and, with ASCII letters
/// lowered, exactly "mov", "mp4" or "m4v".
bool has_media_extension(const std::filesystem::path& path);

/// The probe's -show_entries: stream types, codecs, durations, the video's pixel
/// layout and colour fields, and the dispositions that choose among streams.
inline constexpr const char* PROBE_ENTRIES =
    "stream=codec_type,codec_name,duration,pix_fmt,field_order,color_range,color_space,color_transfer,"
    "color_primaries:stream_disposition=default,attached_pic:format=duration";

/// Reads ffprobe's PROBE_ENTRIES JSON, whose streams it lists in index order. The
/// video stream is the first one that is not an attached picture (cover art); its
/// string duration counts, else the format's (a JSON number is not used), and its
/// pixel layout and colour fields where they are strings. The audio stream is the
/// one a player would play: the first decodable one (FFmpeg names its codec) marked
/// default, else the first decodable one; an input with none has no audio.
/// Returns the JSON reader's message, NO_STREAMS, NO_VIDEO, MISSING_DURATION,
/// the float parse messages or DURATION_OUT_OF_RANGE on failure.
std::expected<ProbeFacts, std::string> read_probe_output(std::string_view output);

/// Canonicalises and validates the input, probes it (only as QuickTime/MPEG-4)
/// and finds its scene boundaries and, for footage with sound, its loudness, in one scan. Returns the first failure's message after the
/// input's file name (input_message): the system's text for an unresolvable path,
/// CHOOSE_MEDIA_FILE (also for a file FFmpeg reads as another format), the tool
/// runner's messages, or those of read_probe_output and detect_scene_boundaries.
/// Only FFMPEG_MISSING, which is about no one input, comes without the name.
std::expected<MediaInfo, std::string> analyze_media(const ToolRunner& tools, const std::filesystem::path& input,
                                                    bool is_reference);

/// A message about one input: its file name, ": ", then the message
/// ("clip-07.mov: No video").
std::string input_message(const std::filesystem::path& input, std::string_view message);

}  // namespace kadrel
