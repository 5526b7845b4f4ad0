#include "media_support.h"

#include <gtest/gtest.h>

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
