// What tone-mapping costs a draft shot, for bench/run.sh:
//   tone_map_bench HDR_CLIP SCRATCH_DIR
// Encodes one 5 s shot of the clip (from 2 s in) exactly as a draft run would, once
// with the chain its HDR colour gets and once with the plain chain of the same clip
// read as BT.709, in turns, best of four each, on a landscape and a portrait canvas. Prints a
// line per canvas with the ratios of wall time and of FFmpeg's CPU time (the steadier
// figure on a busy machine), after the time baking the clip's table took.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "system/files.h"
#include "media/probe.h"
#include "media/render.h"
#include "media/tone_map.h"
#include "media/tool_runner.h"
#include "system/processors.h"

namespace {

using namespace kadrel;
using Clock = std::chrono::steady_clock;

int fail(const std::string& message) {
  (void)write_all(STDERR_FILENO, message + "\n");
  return 1;
}

double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

double children_cpu_seconds() {
  rusage children{};
  ::getrusage(RUSAGE_CHILDREN, &children);
  return seconds(children.ru_utime) + seconds(children.ru_stime);
}

struct Cost {
  double wall = 0;
  double cpu = 0;
};

constexpr int RUNS = 4;  // of each chain, per canvas

// One encode of the shot, in wall and in CPU time.
std::expected<Cost, std::string> shot_cost(const ToolRunner& tools, const MediaInfo& clip, Canvas canvas,
                                           const std::filesystem::path& shot_file,
                                           const std::filesystem::path& tone_map_lut) {
  const Shot shot{0, 2.0, 5.0};
  const FrameSpan span{0, timeline_frame(5.0)};
  UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!null.valid()) return std::unexpected("cannot open /dev/null");
  std::error_code ignored;
  std::filesystem::remove(shot_file, ignored);
  auto command = tools.ffmpeg_command();
  if (!command) return std::unexpected(command.error());
  for (std::string& argument :
       shot_arguments(clip, shot, span, canvas, shot_file, tone_map_lut, usable_processors()))
    command->arguments.push_back(std::move(argument));
  command->stdout_fd = null.get();
  const double cpu_before = children_cpu_seconds();
  const auto start = Clock::now();
  if (auto ran = run_tool(*command); !ran) return std::unexpected(ran.error());
  return Cost{std::chrono::duration<double>(Clock::now() - start).count(), children_cpu_seconds() - cpu_before};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("Usage: tone_map_bench HDR_CLIP SCRATCH_DIR");
  const ToolRunner tools;
  auto clip = analyze_media(tools, argv[1], false);
  if (!clip) return fail(clip.error());
  const ToneMapSignal signal = tone_map_signal(clip->colour);
  if (!signal.needed) return fail(std::string(argv[1]) + ": not an HDR clip");
  MediaInfo plain = *clip;
  plain.colour = {"tv", "bt709", "bt709", "bt709"};

  ToneMapLuts luts;
  const auto bake_start = Clock::now();
  auto lut = luts.lut(tools, signal.transfer, signal.primaries);
  if (!lut) return fail(lut.error());
  const double bake_ms = std::chrono::duration<double, std::milli>(Clock::now() - bake_start).count();
  std::printf("tone-map table (%s)     %.0f ms to bake, once per run\n", signal.transfer.c_str(), bake_ms);

  const std::filesystem::path shot_file = std::filesystem::path(argv[2]) / "shot.mp4";
  for (const Canvas canvas : {Canvas{1920, 1080}, Canvas{1080, 1920}}) {
    // Taken in turns, so a change in the machine's load falls on both alike; the best of each.
    Cost without{1e9, 1e9}, with{1e9, 1e9};
    for (int run = 0; run < RUNS; ++run) {
      for (const bool mapped : {false, true}) {
        auto cost = mapped ? shot_cost(tools, *clip, canvas, shot_file, *lut)
                           : shot_cost(tools, plain, canvas, shot_file, {});
        if (!cost) return fail(cost.error());
        Cost& best = mapped ? with : without;
        best = {std::min(best.wall, cost->wall), std::min(best.cpu, cost->cpu)};
      }
    }
    const std::string shape = std::to_string(canvas.width) + "x" + std::to_string(canvas.height);
    std::printf("tone-mapping %-13s%.2f x wall (%.2f s against %.2f s), %.2f x CPU (target at most 1.3 x)\n",
                shape.c_str(), with.wall / without.wall, with.wall, without.wall, with.cpu / without.cpu);
  }
  return 0;
}
