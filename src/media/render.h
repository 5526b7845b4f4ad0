#pragma once
// One platform's plan rendered as shot files on its canvas and joined into its draft.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "copy/platforms.h"
#include "system/files.h"
#include "media/media_info.h"
#include "media/tone_map.h"
#include "media/tool_runner.h"

namespace kadrel {

/// The drafts' frame rate: every shot, cut list and check counts frames on this grid.
inline constexpr int TIMELINE_FPS = 30;
inline constexpr std::int64_t SAMPLES_PER_FRAME = 1600;  ///< 48 kHz / 30 fps
/// One frame of draft audio in the scratch file: 1,600 stereo 32-bit float samples.
inline constexpr std::int64_t PCM_BYTES_PER_FRAME = SAMPLES_PER_FRAME * 2 * 4;
inline constexpr const char* SCRATCH_AUDIO_FILE = ".audio.f32";
inline constexpr const char* CONCAT_LIST_FILE = "sequence.ffconcat";

/// The frame of the 30 fps draft timeline at `seconds`: round(seconds × 30 + 1e-9),
/// halves away from zero.
std::int64_t timeline_frame(double seconds);

/// Where one plan shot sits on the timeline.
struct FrameSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t count() const { return end - start; }
  bool operator==(const FrameSpan&) const = default;
};

/// Each shot's frames, from the planned durations summed in plan order as doubles.
std::vector<FrameSpan> timeline_spans(std::span<const Shot> plan);

/// "shot-" followed by the index with at least two digits, then ".mp4".
std::string shot_file_name(std::size_t index);

/// The video filter chain that puts a clip onto a width × height canvas at 30 fps:
/// its display shape fitted inside and centred on black, converted to SDR BT.709
/// limited range 4:2:0 according to `colour`, and tagged so. HDR is tone-mapped through
/// the table file `tone_map_lut` (ToneMapLuts), which other colour ignores. By
/// `picture`'s pixel format, R'G'B' is converted as R'G'B' (its colour tags aside)
/// and alpha composited over black; by its field order, fields are deinterlaced first.
std::string canvas_filter(std::uint32_t width, std::uint32_t height, const ColourTags& colour = {},
                          const std::filesystem::path& tone_map_lut = {}, const PictureLayout& picture = {});

/// Whether a clip's picture is made of two fields, and which of them is shown first.
enum class FieldOrder { Progressive, TopFirst, BottomFirst };

/// What the stream's field order says ("tt" and "bt": top first; "bb" and "tb":
/// bottom first); anything else, unsaid included, counts as progressive.
FieldOrder field_order(const PictureLayout& picture);

/// True when a clip of this colour and pixel layout is tone-mapped, and the transfer
/// and primaries (zscale's names) its table is baked for, with the matrix its pixels
/// are coded in.
struct ToneMapSignal {
  bool needed = false;
  std::string transfer;
  std::string primaries;
  std::string matrix;
};
ToneMapSignal tone_map_signal(const ColourTags& colour, const PictureLayout& picture = {});

/// The audio graph of one shot: the stream `source` names ("0:1": input 0's stream 1)
/// resampled to 48 kHz stereo, raised or lowered by `gain_db` (shot_gain_db), padded
/// and cut at `samples`, split into [shot] and [pcm].
std::string shot_audio_graph(std::string_view source, std::int64_t samples, double gain_db = 0);

/// The picture size a draft is laid out on.
struct Canvas {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

/// Everything a shot's ffmpeg run takes after ffmpeg_command's own arguments: the
/// clip read from the keyframe before the shot's in-point (so the frame on screen at
/// the in-point is there however long it is held) up to the shot's rendered length,
/// the audio graph with the clip's gain (shot_gain_db), the canvas chain (an HDR clip's through `tone_map_lut`, on
/// `filter_threads` threads), the shot file `shot_file` and the raw PCM on standard
/// output. Pure.
std::vector<std::string> shot_arguments(const MediaInfo& clip, const Shot& shot, FrameSpan span, Canvas canvas,
                                        const std::filesystem::path& shot_file,
                                        const std::filesystem::path& tone_map_lut = {},
                                        std::size_t filter_threads = 1);

/// True when the concat reader finds a bare shot name listed in `folder`'s concat list:
/// it reads the list's path as a URL, so a '#' or '?' in it (or a colon in a relative
/// path) would cut the folder off.
bool concat_resolves_bare_names(const std::filesystem::path& folder);

/// One line of the concat list for `shot_file`: "file '<bare name>'\n" where the
/// reader resolves bare names in its folder, else the shot's whole path as a quoted
/// file: URL.
std::string concat_entry(const std::filesystem::path& shot_file);

/// The join's arguments after ffmpeg_command's own: the shots listed in `concat_list`
/// with their video copied, and the PCM on standard input, through `sound_filter`
/// where one is given (draft_sound_filter), encoded once into `joined`. Pure.
/// A list of whole paths is read with -safe 0, bare names with -safe 1.
std::vector<std::string> join_arguments(const std::filesystem::path& concat_list,
                                        const std::filesystem::path& joined, std::string_view sound_filter = {});

/// The arguments after ffmpeg_command's own that measure the draft's PCM on standard
/// input (48 kHz stereo 32-bit float) with loudness_meter, through `sound_filter`
/// first where one is given. Pure.
std::vector<std::string> pcm_loudness_arguments(bool true_peak, std::string_view sound_filter = {});

/// One platform's render under way: its plan on the timeline and the scratch audio,
/// whose directory entry is already gone. Each shot has its own descriptor on the
/// scratch file, positioned at the shot's first sample, so the shots may be encoded
/// in any order or at once and their PCM still lies in timeline order from the first byte.
struct DraftRender {
  std::filesystem::path folder;
  const Platform* platform = nullptr;
  std::span<const MediaInfo> footage;  ///< borrowed, indexed by Shot::clip
  std::vector<Shot> plan;
  std::vector<FrameSpan> spans;
  Canvas canvas;
  UniqueFd scratch;                  ///< handed to the join, rewound
  std::vector<UniqueFd> shot_audio;  ///< one per shot; closed once its shot is encoded
  std::shared_ptr<ToneMapLuts> tone_maps;  ///< shared with the run's other renders
  std::size_t filter_threads = 1;          ///< an HDR shot's: the processors this process may use
  double draft_gain_db = 0;                ///< the joined sound's own gain, set by join_draft
};

/// Each plan shot's whole gain in the joined draft, in dB: its clip's (shot_gain_db)
/// and the draft's own; 0 for a shot without sound.
std::vector<double> shot_gains_in_draft(const DraftRender& render);

/// Creates `<folder>/.audio.f32` as a new file, opens one positioned descriptor per
/// plan shot and removes the file's entry at once. The system's text on failure,
/// with no entry left. Every shot's `clip` must index `footage`, which must outlive
/// the render. HDR shots take their tables from `tone_maps`, or from the render's own
/// when none is given.
std::expected<DraftRender, std::string> begin_draft_render(const std::filesystem::path& platform_folder,
                                                           const Platform& platform,
                                                           std::span<const MediaInfo> footage,
                                                           std::span<const Shot> plan,
                                                           std::shared_ptr<ToneMapLuts> tone_maps = nullptr);

/// Encodes plan shot `index` into its shot file, its PCM into the scratch file at
/// its place. Different shots of one render may be encoded at once from several
/// threads; each shot once. A tool's "{} failed: {}" or the system's text on failure.
std::expected<void, std::string> render_shot(const ToolRunner& tools, DraftRender& render, std::size_t index);

/// Once every shot is encoded: writes cuts.tsv and sequence.ffconcat as new files,
/// measures the collected audio and sets the draft's gain (draft_gain_db, measured
/// again through the limiter where its peaks reach it), and joins the shots with that
/// audio, levelled, and limited where its peaks reach the limiter, into
/// `<folder>/<platform name>.mp4`, whose path it returns. Stops at the first failure
/// with its message.
std::expected<std::filesystem::path, std::string> join_draft(const ToolRunner& tools, DraftRender& render);

/// Renders every plan shot into `platform_folder` (shot-00.mp4, …) one after another,
/// writes cuts.tsv and sequence.ffconcat there as new files, and joins the shots with
/// the audio collected in an unlinked scratch file into `<folder>/<platform name>.mp4`,
/// whose path it returns. Every shot's `clip` must index `footage`. Stops at the first
/// failure with its message (a tool's "{} failed: {}", or the system's text); files
/// already written stay.
std::expected<std::filesystem::path, std::string> render_draft(const ToolRunner& tools,
                                                               const std::filesystem::path& platform_folder,
                                                               const Platform& platform,
                                                               std::span<const MediaInfo> footage,
                                                               std::span<const Shot> plan);

}  // namespace kadrel
