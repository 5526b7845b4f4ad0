#pragma once
// Small clips of the kinds cameras, phones, screen recorders and editors write into
// QuickTime/MPEG-4, each made by FFmpeg to show one fault, and the measurements the
// tests hold drafts to: flashes against beeps, idet's reading of the fields.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kadrel::testing {

/// Seconds of every flashing clip below. Each shows one white frame at 0.5, 1.5, 2.5
/// and 3.5 s (30 fps, dark grey otherwise) and, where it has sound, starts a 0.1 s
/// beep of 1 kHz at the same moments.
inline constexpr double FLASH_SECONDS = 4;

/// The clip of that kind, made on first use and kept for the rest of this test process:
///  - "plain.mp4": the flashes and their beeps, nothing else;
///  - "cover-first.m4v": the same after a cover picture (attached_pic, PNG) as stream 0;
///  - "disabled-first.mov": a first audio track marked disabled whose beeps come 0.267 s
///    late, then the default one that keeps time;
///  - "chapters.mov": chapters, a subtitle track and a timecode track beside picture and sound;
///  - "phone-tags.mov", "phone-keys.mov": a position, title, artist, creation time, make
///    and model, as QuickTime's own tags and as Apple's metadata keys;
///  - "undecodable-audio.mov": the flashes, and a sound of a codec FFmpeg does not know;
///  - "chart-<kind>.mov" (qtrle-rgb24, qtrle-argb, png-rgba, png-rgb24, prores-4444-alpha,
///    h264-bt709): CHART_PATCHES patches, the last two with alpha 0 over cyan and 128 over
///    white where the kind has alpha;
///  - "fields-<kind>.mov" (dv-bff, mpeg2-tff, prores-tff, h264-tff, h264-progressive):
///    a bar moving fast enough that every woven frame is combed, one second long.
/// Fails the test and returns an empty path for an unknown name or a failed recipe.
const std::filesystem::path& source_clip(std::string_view name);

/// The chart's patches, left to right, 32 × 96 each, as 8-bit R'G'B'; where the clip
/// has alpha, the last two are to show over black as black and as mid grey.
inline constexpr int CHART_PATCHES = 8;
inline constexpr int CHART_PATCH_WIDTH = 32;
inline constexpr int CHART_PATCH_HEIGHT = 96;
struct ChartPatch {
  int r, g, b;
};
inline constexpr ChartPatch CHART[CHART_PATCHES] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {255, 255, 0},
                                                   {0, 255, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

/// The frames (0-based) of the file's first video stream whose picture is mostly white.
std::vector<int> flash_frames(const std::filesystem::path& file);

/// Where the beeps of the file's first audio stream start, in seconds from its start:
/// each sample above a tenth of full scale after at least 20 ms of quiet.
std::vector<double> beep_starts(const std::filesystem::path& file);

/// The largest absolute sample of the file's first audio stream.
float audio_peak(const std::filesystem::path& file);

/// idet's multi-frame verdicts over the file's first video stream, after the filters
/// `before` (say, scaling an enlarged picture back to its fields' own lines).
struct FieldCounts {
  int tff = 0, bff = 0, progressive = 0, undetermined = 0;
  int interlaced() const { return tff + bff; }
  int frames() const { return tff + bff + progressive + undetermined; }
};
FieldCounts idet_counts(const std::filesystem::path& file, const std::string& before = "");

}  // namespace kadrel::testing
