// Times the writing of one run's five MLT projects at the largest plan a run can
// make (24 shots over 24 clips with long, escaped paths, each clip a small file the
// projects hash), for bench/run.sh.
// Usage: mlt_project_bench FOLDER   (FOLDER exists and is empty; it is filled)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "copy/platforms.h"
#include "system/files.h"
#include "media/mlt_project.h"

int main(int argc, char** argv) {
  using namespace kadrel;
  if (argc != 2) {
    std::fputs("usage: mlt_project_bench FOLDER\n", stderr);
    return 1;
  }
  const std::filesystem::path folder = argv[1];

  std::vector<MediaInfo> footage;
  std::vector<Shot> plan;
  const std::filesystem::path movies = folder / "Movies";
  if (!create_folder(movies)) return 1;
  for (std::uint64_t i = 0; i < 24; ++i) {
    const std::filesystem::path day = movies / ("Trip & \u0e17\u0e30\u0e40\u0e25 <day " + std::to_string(i + 1) + ">");
    const std::filesystem::path name = day / ("Clip \"" + std::to_string(i) + "\" 'final'.mov");
    if (!create_folder(day) || !write_new_file(name, std::string(64 * 1024, static_cast<char>('a' + i)))) return 1;
    footage.push_back({name, {0.0, 60.0}, 60.0, i % 3 != 0});
    plan.push_back({23 - i, 1.7 * static_cast<double>(i) + 0.123, 0.4 + 0.11 * static_cast<double>(i)});
  }

  constexpr int ROUNDS = 50;
  std::vector<double> round_ms;
  for (int round = 0; round < ROUNDS; ++round) {
    const std::filesystem::path run = folder / ("run-" + std::to_string(round));
    std::vector<std::filesystem::path> platform_folders;
    if (!create_folder(run)) return 1;
    for (const Platform& platform : PLATFORMS) {
      platform_folders.push_back(run / platform.name);
      if (!create_folder(platform_folders.back())) return 1;
    }
    // As a run writes them: the clips' hashes read once for all five.
    const auto start = std::chrono::steady_clock::now();
    ShotcutHashes hashes;
    for (std::size_t i = 0; i < PLATFORMS.size(); ++i) {
      if (auto written = write_mlt_project(platform_folders[i], PLATFORMS[i], footage, plan, {.hashes = &hashes});
          !written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
      }
    }
    round_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(round_ms.begin(), round_ms.end());
  std::printf("%.3f %.3f\n", round_ms[ROUNDS / 2], round_ms.back());
  return 0;
}
