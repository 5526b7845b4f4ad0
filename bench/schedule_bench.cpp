// One draft run on a chosen schedule, for bench/run.sh:
//   kadrel_bench [--cache DIR] [--brief TEXT] [--tools DIR] SCHEDULE OUTPUT_DIR REFERENCE FOOTAGE...
// SCHEDULE is "by-platform" (three inputs measured at once, then two platform
// jobs at once, each shot after shot), "machine" (what kadrel itself uses) or
// "encodes=N" (the machine's measuring with N shot encodes shared by all
// platforms). --cache keeps finished work in DIR (the cache is off otherwise),
// --brief replaces the bench's brief, --tools finds FFmpeg in DIR instead of
// where kadrel looks. Progress goes to standard error as on the command line;
// standard output gets "key value" lines: the run folder, the schedule, the wall
// time and this process's own CPU time and peak resident memory (its FFmpeg
// children not counted).
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "cache/work_cache.h"
#include "run/draft_run.h"
#include "run/progress_sinks.h"
#include "system/files.h"

namespace {

using kadrel::RunSchedule;

bool parse_schedule(std::string_view text, RunSchedule& schedule) {
  if (text == "by-platform") {
    schedule = kadrel::by_platform_schedule();
    return true;
  }
  schedule = kadrel::machine_schedule();
  if (text == "machine") return true;
  constexpr std::string_view ENCODES = "encodes=";
  if (!text.starts_with(ENCODES)) return false;
  text.remove_prefix(ENCODES.size());
  std::size_t encodes = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), encodes);
  if (error != std::errc() || end != text.data() + text.size() || encodes == 0) return false;
  schedule.rendering_workers = encodes;
  return true;
}

long long milliseconds(const timeval& time) { return time.tv_sec * 1000LL + time.tv_usec / 1000; }

int fail(const std::string& message) {
  (void)kadrel::write_all(STDERR_FILENO, message + "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  std::shared_ptr<kadrel::WorkCache> cache;
  std::string brief = "Bench run: add captions and trim the intro";
  std::vector<std::filesystem::path> tool_folders = kadrel::default_tool_folders();
  while (arguments.size() >= 2 && arguments[0].starts_with("--")) {
    if (arguments[0] == "--cache") {
      cache = std::make_shared<kadrel::WorkCache>(kadrel::CacheSettings{std::filesystem::path(arguments[1])});
    } else if (arguments[0] == "--brief") {
      brief = arguments[1];
    } else if (arguments[0] == "--tools") {
      tool_folders = {std::filesystem::path(arguments[1])};
    } else {
      break;
    }
    arguments.erase(arguments.begin(), arguments.begin() + 2);
  }
  RunSchedule schedule;
  if (arguments.size() < 4 || !parse_schedule(arguments[0], schedule))
    return fail("Usage: kadrel_bench [--cache DIR] [--brief TEXT] [--tools DIR] by-platform|machine|encodes=N "
                "OUTPUT_DIR REFERENCE FOOTAGE...");
  kadrel::RunRequest request{brief, std::filesystem::path(arguments[2]), {}, std::filesystem::path(arguments[1])};
  for (std::size_t i = 3; i < arguments.size(); ++i) request.footage.emplace_back(arguments[i]);

  const auto start = std::chrono::steady_clock::now();
  auto outcome = [&] {
    kadrel::CommandLineSink sink;
    return kadrel::run_draft(std::move(request), sink, kadrel::ToolRunner(tool_folders, cache), schedule);
  }();
  const auto wall = std::chrono::steady_clock::now() - start;
  if (!outcome) return fail(outcome.error());

  rusage own{};
  if (::getrusage(RUSAGE_SELF, &own) != 0) return fail("getrusage failed");
  std::string report;
  report += "run_folder " + outcome->run_folder.string() + "\n";
  report += "measuring_workers " + std::to_string(schedule.measuring_workers) + "\n";
  report += "rendering_workers " + std::to_string(schedule.rendering_workers) + "\n";
  report += std::string("by_platform ") + (schedule.by_platform ? "yes" : "no") + "\n";
  report += "wall_ms " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(wall).count()) + "\n";
  report += "cpu_ms " + std::to_string(milliseconds(own.ru_utime) + milliseconds(own.ru_stime)) + "\n";
  report += "peak_kb " + std::to_string(own.ru_maxrss) + "\n";  // kilobytes on Linux
  if (auto written = kadrel::write_all(STDOUT_FILENO, report); !written) return fail(written.error());
  return 0;
}
