// What levelling the drafts' sound costs, for bench/run.sh:
//   sound_bench RUN_WALL_MS RUN_FOLDER SCRATCH_DIR CLIP...
// For each footage clip, the scene scan with its loudness meter against the scan
// of the picture alone; for each draft of a finished run, the measures of its
// sound and its AAC encode through the gain (and the limiter where its peaks reach
// it) against the plain encode of the same PCM, as the join gives them. Each in turns, the best of three.
// Prints the added time of each part and their sum as a share of the run's wall
// time: a serial sum, more than the run waits for them, since the scans run at
// once and each join beside other drafts' encodes; and the share of the longest
// scan's and the longest join's, about what the run's own path waits.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "copy/platforms.h"
#include "media/loudness.h"
#include "media/probe.h"
#include "media/render.h"
#include "media/scenes.h"
#include "media/tool_runner.h"
#include "system/files.h"

namespace {

using namespace kadrel;
using Clock = std::chrono::steady_clock;

constexpr int RUNS = 3;

int fail(const std::string& message) {
  (void)write_all(STDERR_FILENO, message + "\n");
  return 1;
}

// Best wall time of `runs` calls of `run`, in milliseconds; -1 when one fails.
template <typename Run>
double best_ms(Run run) {
  double best = -1;
  for (int i = 0; i < RUNS; ++i) {
    const auto start = Clock::now();
    if (!run()) return -1;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (best < 0 || ms < best) best = ms;
  }
  return best;
}

// Runs ffmpeg with `arguments` after its own, the file `input` on standard input.
bool run_ffmpeg(const ToolRunner& tools, const std::filesystem::path& input, std::vector<std::string> arguments) {
  UniqueFd in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
  auto command = tools.ffmpeg_command();
  if (!in.valid() || !command) return false;
  // Every output is written over: this is the bench's scratch, not a run.
  std::erase(command->arguments, std::string("-n"));
  command->arguments.push_back("-y");
  command->arguments.insert(command->arguments.end(), arguments.begin(), arguments.end());
  command->stdin_fd = in.get();
  auto ran = run_tool(*command);
  if (!ran) (void)write_all(STDERR_FILENO, ran.error() + "\n");
  return ran.has_value();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return fail("Usage: sound_bench RUN_WALL_MS RUN_FOLDER SCRATCH_DIR CLIP...");
  const double run_ms = std::atof(argv[1]);
  const std::filesystem::path run_folder = argv[2], scratch = argv[3];
  const ToolRunner tools;

  double scan_ms = 0, longest_scan_ms = 0;
  for (int i = 4; i < argc; ++i) {
    auto clip = analyze_media(tools, argv[i], false);
    if (!clip) return fail(clip.error());
    if (!clip->has_audio) continue;
    auto scan = [&](int audio_stream) {
      return best_ms([&] {
        return scan_scenes(tools, clip->path, clip->duration, false, clip->video_stream, audio_stream).has_value();
      });
    };
    const double without = scan(-1), with = scan(clip->audio_stream);
    if (without < 0 || with < 0) return fail(std::string(argv[i]) + ": the scan failed");
    scan_ms += with - without;
    longest_scan_ms = std::max(longest_scan_ms, with - without);
  }

  double join_ms = 0, longest_join_ms = 0;
  for (const Platform& platform : PLATFORMS) {
    const std::string name(platform.name);
    const std::filesystem::path draft = run_folder / name / (name + ".mp4");
    const std::filesystem::path pcm = scratch / (name + ".f32");
    // The draft's own sound stands in for the PCM its join read: as long, as loud.
    if (!run_ffmpeg(tools, "/dev/null",
                    {"-i", draft.string(), "-map", "0:a:0", "-f", "f32le", "-ar", "48000", "-ac", "2", pcm.string()}))
      return fail(name + ": its sound could not be decoded");
    const std::string encoded = (scratch / (name + ".m4a")).string();
    const std::vector<std::string> pcm_input = {"-protocol_whitelist", "pipe", "-f", "f32le", "-ar", "48000",
                                                "-ac", "2", "-i", "pipe:0"};
    auto encode = [&](const std::string& sound_filter) {
      std::vector<std::string> args = pcm_input;
      if (!sound_filter.empty()) args.insert(args.end(), {"-af", sound_filter});
      args.insert(args.end(), {"-c:a", "aac", encoded});
      return run_ffmpeg(tools, pcm, args);
    };
    const double plain = best_ms([&] { return encode(""); });
    // What the join does: the measure, and where the peaks reach the limiter the
    // measure through it and the limited encode; else the encode with the gain alone.
    const double levelled = best_ms([&] {
      auto command = tools.ffmpeg_command();
      UniqueFd in(::open(pcm.c_str(), O_RDONLY | O_CLOEXEC));
      if (!command || !in.valid()) return false;
      const std::vector<std::string> measure = pcm_loudness_arguments(true);
      command->arguments.insert(command->arguments.end(), measure.begin(), measure.end());
      command->stdin_fd = in.get();
      auto output = run_tool(*command);
      if (!output) return false;
      auto reading = read_loudness(*output);
      if (!reading) return false;
      const double gain = draft_gain_db(reading->integrated_lufs);
      if (!limiter_engages(reading->true_peak_dbtp, gain)) return encode(gain_filter(gain));
      return run_ffmpeg(tools, pcm, pcm_loudness_arguments(false, draft_sound_filter(gain))) &&
             encode(draft_sound_filter(gain));
    });
    if (plain < 0 || levelled < 0) return fail(name + ": an encode failed");
    join_ms += levelled - plain;
    longest_join_ms = std::max(longest_join_ms, levelled - plain);
  }

  std::printf("sound levelling             scans +%.0f ms, joins +%.0f ms (the longest +%.0f ms): %.2f %% of the "
              "run's %.2f s as a serial sum, %.2f %% for one scan and the longest join (target at most 3 %%)\n",
              scan_ms, join_ms, longest_join_ms, 100 * (scan_ms + join_ms) / run_ms, run_ms / 1000,
              100 * (longest_scan_ms + longest_join_ms) / run_ms);
  return 0;
}
