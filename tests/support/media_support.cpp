#include "media_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "copy/platforms.h"
#include "system/files.h"
#include "test_support.h"

namespace kadrel::testing {
namespace {

namespace fs = std::filesystem;

// Written last by make_shared_media: the clips before it are complete.
constexpr std::string_view COMPLETE_MARKER = "complete";

struct SharedClip {
  std::string_view suite;
  std::string_view name;
  std::vector<std::string> arguments;  ///< ffmpeg's inputs and options, before the output
};

// Each suite's clips, by the names its tests use. They are small and short:
// the tests measure, cut and render them for real.
const std::vector<SharedClip>& shared_clips() {
  static const std::vector<SharedClip> clips{
      // A 3 s clip with a tone, its audio mapped straight from the sine source, and a 2 s silent one.
      {"render", "tone.mp4",
       {"-f", "lavfi", "-i", "color=c=red:s=160x90:r=30:d=3", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000:duration=3", "-map", "0:v", "-map", "1:a", "-c:v", "libx264",
        "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
      {"render", "silent.mp4", video_arguments({"green"}, 2.0, 160, 90, false)},
      // A silent reference with a cut at 1 s; a clip with sound and scenes of 1.5 s; a silent one.
      {"draft_job", "reference.mp4", video_arguments({"red", "blue"}, 1.0, 160, 90, false)},
      {"draft_job", "b.mov", video_arguments({"white"}, 2.0, 160, 90, false)},
      {"draft_job", "a.mp4", video_arguments({"green", "yellow"}, 1.5)},
      // A reference with cuts at 1 and 2 s; one clip with sound, one portrait at 25 fps without.
      {"draft_run", "reference.mp4", video_arguments({"red", "blue", "green"}, 1.0)},
      {"draft_run", "clip-a.mp4", video_arguments({"yellow", "purple"}, 2.0, 160, 90, true)},
      {"draft_run", "clip-b.mov", video_arguments({"white"}, 2.5, 90, 160, false, 25)},
      // The command line's whole run: a silent reference and one clip with sound.
      {"command_line", "reference.mp4", video_arguments({"red", "blue"}, 1.0, 160, 90, false)},
      {"command_line", "clip.mp4", video_arguments({"green"}, 2.0)},
  };
  return clips;
}

}  // namespace

ToolRunner real_tools() { return ToolRunner(); }

fs::path real_tool(std::string_view name) {
  const auto command = real_tools().tool_command(name);
  if (!command) {
    ADD_FAILURE() << name << ": " << command.error();
    return fs::path(name);
  }
  return command->program;
}

MediaInfo media_with_cuts(fs::path path, std::vector<double> boundaries, bool has_audio) {
  const double duration = boundaries.back();
  return {std::move(path), std::move(boundaries), duration, has_audio};
}

MediaInfo media_of_one_scene(fs::path path, double duration, bool has_audio) {
  return {std::move(path), {0, duration}, duration, has_audio};
}

MeasuredSound measure_sound(const fs::path& file, double from, double seconds) {
  std::string trim = "atrim=start=" + std::to_string(from);
  if (seconds >= 0) trim += ":duration=" + std::to_string(seconds);
  const auto exit = start_and_wait(
      {real_tool("ffmpeg"),
       {"-nostdin", "-v", "error", "-i", file.string(), "-map", "0:a:0", "-af",
        trim + ",ebur128=peak=true:metadata=1,ametadata=print:file=-", "-f", "null", "-"}});
  EXPECT_TRUE(exit && exit->succeeded()) << file;
  if (!exit) return {};
  // The last readings are the whole stretch's.
  const std::string& text = exit->standard_output;
  const auto last = [&](const std::string& key) {
    const std::size_t at = text.rfind("\n" + key + "=");
    EXPECT_NE(at, std::string::npos) << key << " in " << text.substr(0, 400);
    return at == std::string::npos ? 0.0 : std::strtod(text.c_str() + at + key.size() + 2, nullptr);
  };
  const double peak = last("lavfi.r128.true_peak");
  return {last("lavfi.r128.I"), peak > 0 ? 20 * std::log10(peak) : -std::numeric_limits<double>::infinity()};
}

void make_clip_at_loudness(const fs::path& out, const std::string& colour, const std::string& sound, double lufs,
                           double seconds) {
  const std::string length = std::to_string(seconds);
  const fs::path attempt = out.string() + ".attempt" + out.extension().string();
  double gain = 0;
  // Stored as float PCM, the sound keeps what goes past full scale, as loud footage's
  // does before its own limiter; one correction lands within 0.3 LU.
  for (int tries = 0; tries < 4; ++tries) {
    std::error_code ignored;
    fs::remove(attempt, ignored);
    ffmpeg_generate({"-f", "lavfi", "-i", "color=c=" + colour + ":s=160x90:r=30:d=" + length, "-f", "lavfi", "-i",
                     sound + ",aformat=sample_rates=48000:channel_layouts=stereo,atrim=duration=" + length +
                         ",volume=" + std::to_string(gain) + "dB",
                     "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                     "-c:a", "pcm_f32le", attempt.string()});
    const double measured = measure_sound(attempt).integrated_lufs;
    if (std::abs(measured - lufs) <= 0.3) {
      fs::rename(attempt, out);
      return;
    }
    gain += lufs - measured;
  }
  ADD_FAILURE() << out << " could not be made at " << lufs << " LUFS";
}

bool make_shared_media(const fs::path& root) {
  for (const SharedClip& clip : shared_clips()) {
    const fs::path folder = root / clip.suite;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    std::vector<std::string> arguments = clip.arguments;
    arguments.push_back((folder / clip.name).string());
    if (!run_ffmpeg(arguments)) return false;
  }
  return write_new_file(root / COMPLETE_MARKER, "").has_value();
}

fs::path shared_media(std::string_view suite) {
  static const fs::path root = [] {
    const fs::path made = KADREL_TEST_MEDIA;
    if (fs::exists(made / COMPLETE_MARKER)) return made;
    static const TempDir own;
    make_shared_media(own.path());
    return own.path();
  }();
  EXPECT_TRUE(fs::exists(root / COMPLETE_MARKER)) << "the shared test media in " << root << " are incomplete";
  return root / suite;
}

std::map<std::string, std::string> platform_files(const fs::path& run_folder) {
  std::map<std::string, std::string> files;
  for (const Platform& platform : PLATFORMS)
    for (const auto& entry : fs::directory_iterator(run_folder / platform.name))
      files[std::string(platform.name) + "/" + entry.path().filename().string()] = read_file(entry.path());
  return files;
}

}  // namespace kadrel::testing
