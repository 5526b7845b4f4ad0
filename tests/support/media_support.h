#pragma once
// What the media tests share: the real FFmpeg tools found the way the program
// finds them, MediaInfo builders, and the small clips made once for every suite.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "media/media_info.h"
#include "media/tool_runner.h"

namespace kadrel::testing {

/// A runner over the program's own tool folders (the installed ffprobe and ffmpeg).
ToolRunner real_tools();

/// Where the program finds that tool (say "ffmpeg"); fails the test and returns
/// the bare name when it is not installed.
std::filesystem::path real_tool(std::string_view name);

/// An input measured as `boundaries` (0 first, the duration last).
MediaInfo media_with_cuts(std::filesystem::path path, std::vector<double> boundaries, bool has_audio = false);

/// An input of one scene lasting `duration` seconds.
MediaInfo media_of_one_scene(std::filesystem::path path, double duration, bool has_audio);

/// The folder of one suite's shared clips (say "draft_run"), made once before the
/// tests by the test_media fixture in the build folder. A test binary run by hand
/// before that fixture ever ran makes its own copy in a temporary folder.
std::filesystem::path shared_media(std::string_view suite);

/// Every file of a run folder's five platform folders, by path inside the run
/// folder ("Instagram/shot-00.mp4"), with its bytes.
std::map<std::string, std::string> platform_files(const std::filesystem::path& run_folder);

/// A file's first sound as FFmpeg's ebur128 measures it in a pass of its own.
struct MeasuredSound {
  double integrated_lufs = 0;  ///< -70 for silence, as ebur128 gives it
  double true_peak_dbtp = 0;   ///< over all channels
};

/// The loudness and true peak of `file`'s first audio stream from `from` seconds for
/// `seconds` (to the end when negative); fails the test when ffmpeg does.
MeasuredSound measure_sound(const std::filesystem::path& file, double from = 0, double seconds = -1);

/// A `seconds` long QuickTime clip (`out` ends in .mov) of one colour (160x90, 30 fps)
/// whose stereo float PCM sound, made by the lavfi audio source `sound` (at 48 kHz),
/// is set to `lufs` (within 0.3 LU) through a gain found by measuring what ffmpeg
/// wrote. Fails the test otherwise.
void make_clip_at_loudness(const std::filesystem::path& out, const std::string& colour, const std::string& sound,
                           double lufs, double seconds);

/// Makes every suite's shared clips under `root`, each suite in its own folder,
/// and last the marker that says they are complete. False when a clip fails.
bool make_shared_media(const std::filesystem::path& root);

}  // namespace kadrel::testing
