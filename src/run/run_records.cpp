#include "run/run_records.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "system/files.h"
#include "common/json_text.h"
#include "common/number_text.h"
#include "media/scenes.h"
#include "guide/guide_ranking.h"

namespace kadrel {

namespace {

std::uint64_t whole_milliseconds(std::chrono::steady_clock::duration elapsed) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// One line per clip, "N. <path>", with no line feed after the last.
std::string local_sources(std::span<const MediaInfo> footage) {
  std::string list;
  for (std::size_t i = 0; i < footage.size(); ++i) {
    if (i > 0) list += '\n';
    list += std::to_string(i + 1);
    list += ". ";
    list += display_path(footage[i].path);
  }
  return list;
}

}  // namespace

std::string project_summary_text(std::string_view brief, const MediaInfo& reference,
                                 std::span<const MediaInfo> footage, std::string_view guide,
                                 std::string_view premiere, std::string_view shotcut) {
  const std::vector<double> selected = selected_reference_times(reference.boundaries, reference.duration);
  std::string text = "# ";
  text += brief;
  text += "\n\n";
  text += reference_summary(reference.boundaries, reference.duration);
  text += "\n\nSelected reference times (s) \u00b7 ";
  text += number_list(selected);
  text += "\n\nReference boundaries in seconds\n";
  text += number_list(reference.boundaries);
  text += "\n\n## Local sources\n";
  text += local_sources(footage);
  text += "\n\n## CapCut\n";
  text += guide;
  text += "\n## Premiere Pro\n";
  text += premiere;
  text += "\n## Shotcut\n";
  text += shotcut;
  return text;
}

std::expected<void, std::string> write_project_summary(const std::filesystem::path& run_folder,
                                                       std::string_view brief, const MediaInfo& reference,
                                                       std::span<const MediaInfo> footage,
                                                       std::string_view guide) {
  return write_file(run_folder / PROJECT_FILE,
                    project_summary_text(brief, reference, footage, guide, premiere_guide(brief),
                                         rank_shotcut_guide(brief).guide_text));
}

std::expected<void, std::string> write_guide_file(const std::filesystem::path& run_folder,
                                                  std::span<const EditorSteps> guides) {
  return write_file(run_folder / GUIDE_FILE, json_pretty(steps_of_all_guides(guides)));
}

nlohmann::json assemble_timing(std::chrono::steady_clock::time_point start, std::uint64_t scan_ms,
                               std::chrono::steady_clock::time_point render_start, const DraftPlan& plan) {
  const auto now = std::chrono::steady_clock::now();
  const std::uint64_t render_ms = whole_milliseconds(now - render_start);
  const std::uint64_t total_ms = whole_milliseconds(now - start);

  nlohmann::json timing = nlohmann::json::object();
  timing["planning"] = plan.planning_metrics;
  timing["render_ms"] = render_ms;
  timing["scan_ms"] = scan_ms;
  timing["total_ms"] = total_ms;

  // One write, so the line stays whole beside progress lines from other threads.
  // A closed or failing standard error must not end a run that has finished its work.
  const std::string line = "Elapsed " + std::to_string(total_ms) + " ms\n";
  (void)write_all(STDERR_FILENO, line);
  return timing;
}

std::expected<void, std::string> write_timing_file(const std::filesystem::path& run_folder,
                                                   const nlohmann::json& timing) {
  return write_file(run_folder / TIMING_FILE, json_pretty(timing));
}

std::expected<void, std::string> write_ready_marker(const std::filesystem::path& run_folder) {
  return write_file(run_folder / READY_FILE, READY_TEXT);
}

}  // namespace kadrel
