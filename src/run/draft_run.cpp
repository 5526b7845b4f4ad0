#include "run/draft_run.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "copy/draft_copy.h"
#include "copy/platforms.h"
#include "system/files.h"
#include "common/utf8.h"
#include "run/draft_job.h"
#include "run/run_records.h"
#include "media/allocation.h"
#include "media/probe.h"
#include "parallel/group_pool.h"
#include "system/processors.h"
#include "parallel/worker_pool.h"
#include "guide/guide_media.h"
#include "guide/guide_ranking.h"
#include "review/review_data.h"

namespace kadrel {
namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t whole_ms(Clock::duration elapsed) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

bool request_is_acceptable(const RunRequest& request) {
  if (request.footage.empty() || request.footage.size() > MAX_FOOTAGE) return false;
  if (trim_unicode(request.brief).empty()) return false;
  return request.brief.size() <= MAX_BRIEF_BYTES;
}

struct FileIdentity {
  std::uint64_t device, serial;
  bool operator==(const FileIdentity&) const = default;
};

// Canonical reference and footage paths; refuses two names of one file.
std::expected<std::vector<std::filesystem::path>, std::string> canonical_inputs(const RunRequest& request) {
  std::vector<std::filesystem::path> inputs;
  std::vector<FileIdentity> seen;
  inputs.reserve(request.footage.size() + 1);
  auto add = [&](const std::filesystem::path& path) -> std::expected<void, std::string> {
    auto canonical = canonical_path(path);
    if (!canonical) return std::unexpected(input_message(path, canonical.error()));
    auto status = status_follow(*canonical);
    if (!status) return std::unexpected(input_message(path, status.error()));
    const FileIdentity identity{status->device, status->serial};
    for (const auto& earlier : seen)
      if (earlier == identity) return std::unexpected(SAME_FILES);
    seen.push_back(identity);
    inputs.push_back(std::move(*canonical));
    return {};
  };
  if (auto added = add(request.reference); !added) return std::unexpected(added.error());
  for (const auto& clip : request.footage)
    if (auto added = add(clip); !added) return std::unexpected(added.error());
  return inputs;
}

// "Kadrel-" and the whole milliseconds since 1970, created new inside the output folder.
std::expected<std::filesystem::path, std::string> create_run_folder(const std::filesystem::path& output_dir) {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return std::unexpected(CLOCK_BEFORE_1970);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  const std::filesystem::path folder = output_dir / ("Kadrel-" + std::to_string(ms));
  if (auto created = create_folder(folder); !created) return std::unexpected(created.error());
  return folder;
}

// The five platform jobs with the shots of all of them on one set of `encodes`
// workers: each platform begins (its name reported) when the workers reach its
// shots, in catalogue order, and is joined as soon as its last shot is encoded.
std::expected<std::vector<RenderedFile>, std::string> render_platforms(const DraftJobContext& context,
                                                                       std::size_t encodes) {
  // A platform's slot is filled when it begins and emptied when it is finished,
  // which closes its scratch audio; the pool orders the hand-over between threads.
  std::vector<std::optional<PlatformJob>> jobs(PLATFORMS.size());
  return run_group_pool(
      PLATFORMS.size(), encodes,
      [&](std::size_t p) -> std::expected<std::size_t, std::string> {
        auto job = begin_platform_job(context, PLATFORMS[p]);
        if (!job) return std::unexpected(std::move(job.error()));
        jobs[p].emplace(std::move(*job));
        return jobs[p]->render.plan.size();
      },
      [&](std::size_t p, std::size_t shot) { return render_platform_shot(context, *jobs[p], shot); },
      [&](std::size_t p) {
        auto rendered = finish_platform_job(context, *jobs[p]);
        jobs[p].reset();
        return rendered;
      });
}

}  // namespace

RunSchedule machine_schedule() {
  const std::size_t processors = usable_processors();
  // Each input's analysis is one ffprobe and one scene pass whose filters run on
  // one thread, so as many inputs are measured at once as there are processors.
  // A shot encode decides its frame types and block quantisers in its own thread
  // (x264 without its lookahead thread, so that a command always writes the same
  // bytes), which keeps fewer processors busy than x264's four threads could, so
  // three encodes for every four processors fill the machine. On the benchmark
  // (15 processors, shared with other work) the shots took 19.0-19.4 s and
  // 16.7-17.6 s with 11 encodes against 24.3-26.2 s with 7, and 17.6-20.8 s with
  // 7 encodes and the lookahead thread; 9, 13 and 15 were no faster than 11. At
  // least 2, as many as the two platform jobs at once ran, so a small machine is
  // never slower than before.
  return RunSchedule{processors, std::max<std::size_t>(processors * 3 / 4, 2), false};
}

RunSchedule by_platform_schedule() { return RunSchedule{3, 2, true}; }

std::expected<void, std::string> check_output_folder(const std::filesystem::path& folder) {
  if (auto usable = check_writable_folder(folder); !usable)
    return std::unexpected(OUTPUT_FOLDER_PREFIX + display_path(folder) + ": " + usable.error());
  return {};
}

namespace {

std::expected<RunOutcome, std::string> run_stages(RunRequest request, ProgressSink& sink, const ToolRunner& tools,
                                                  const RunSchedule& schedule) {
  const auto start = Clock::now();
  if (!request_is_acceptable(request)) return std::unexpected(REQUEST_REJECTED);
  // Measuring takes most of a minute: a folder the run cannot write in is named before it.
  if (auto usable = check_output_folder(request.output_dir); !usable) return std::unexpected(usable.error());
  sink.report(MEASURING);

  auto inputs = canonical_inputs(request);
  if (!inputs) return std::unexpected(inputs.error());

  const std::filesystem::path& reference_path = inputs->front();
  auto measured = run_pool(std::span<const std::filesystem::path>(*inputs), schedule.measuring_workers,
                           [&](const std::filesystem::path& input) {
                             return analyze_media(tools, input, same_components(input, reference_path));
                           });
  if (!measured) return std::unexpected(measured.error());
  const MediaInfo reference = std::move(measured->front());
  const std::vector<MediaInfo> footage(std::make_move_iterator(measured->begin() + 1),
                                       std::make_move_iterator(measured->end()));

  if (tools.cancelled()) return std::unexpected(RUN_CANCELLED);
  const std::vector<Shot> pool = allocate_shots(footage, reference.boundaries.size() - 1);
  const std::uint64_t scan_ms = whole_ms(Clock::now() - start);

  sink.report(PREPARING);
  // The guide is ranked here and handed to the plan, so that the draft copy needs no ranking.
  RankedGuide ranked = rank_capcut_guide(request.brief);
  // Shotcut's guide goes beside the plan's, as Premiere Pro's does.
  const RankedGuide shotcut = rank_shotcut_guide(request.brief);
  const DraftPlan plan = plan_drafts(request.brief, std::move(ranked.guide_text), std::move(ranked.steps));
  // Each Draft.txt carries the guide of the editor this system hands the drafts to.
  std::string drafts_guide = guide_for_drafts(plan.guide_text, shotcut.guide_text);

  const auto render_start = Clock::now();
  auto output_dir = canonical_path(request.output_dir);
  if (!output_dir) return std::unexpected(output_dir.error());
  if (tools.cancelled()) return std::unexpected(RUN_CANCELLED);
  auto run_folder = create_run_folder(*output_dir);
  if (!run_folder) return std::unexpected(run_folder.error());
  sink.report_run_folder(*run_folder);

  if (auto written = write_project_summary(*run_folder, request.brief, reference, footage, plan.guide_text);
      !written)
    return std::unexpected(written.error());

  DraftJobContext context{sink, *run_folder, plan, reference, pool, std::move(drafts_guide), footage, tools};
  std::size_t total_shots = 0;
  for (const Platform& platform : PLATFORMS) total_shots += planned_shot_count(context, platform);
  ShotProgress progress(sink, total_shots);
  context.progress = &progress;
  // The drafts' tables go with the run; the projects' stay in the run folder beside them.
  context.tone_maps = std::make_shared<ToneMapLuts>(*run_folder / PROJECT_TONE_MAP_FOLDER);
  context.clip_hashes = std::make_shared<ShotcutHashes>();
  auto rendered = schedule.by_platform
                      ? run_pool(std::span<const Platform>(PLATFORMS), schedule.rendering_workers,
                                 [&](const Platform& platform) { return run_platform_job(context, platform); })
                      : render_platforms(context, schedule.rendering_workers);
  if (!rendered) return std::unexpected(rendered.error());
  if (tools.cancelled()) return std::unexpected(RUN_CANCELLED);

  const EditorSteps guides[] = {{CAPCUT_EDITOR, plan.guide_steps}, {SHOTCUT_EDITOR, shotcut.steps}};
  if (auto written = write_guide_media(*run_folder, guides); !written) return std::unexpected(written.error());
  auto review_page = write_review(*run_folder, request.brief, reference, plan, false, shotcut.steps);
  if (!review_page) return std::unexpected(review_page.error());
  if (auto written = write_guide_file(*run_folder, guides); !written) return std::unexpected(written.error());

  const nlohmann::json timing = assemble_timing(start, scan_ms, render_start, plan);
  if (auto written = write_timing_file(*run_folder, timing); !written) return std::unexpected(written.error());
  // The point of no return: from here a cancel is too late, before it the run never looks finished.
  if (tools.group() && !tools.group()->finish()) return std::unexpected(RUN_CANCELLED);
  if (auto written = write_ready_marker(*run_folder); !written) return std::unexpected(written.error());

  return RunOutcome{std::move(*run_folder), std::move(*rendered), std::move(*review_page)};
}

}  // namespace

std::expected<RunOutcome, std::string> run_draft(RunRequest request, ProgressSink& sink, const ToolRunner& tools,
                                                 const RunSchedule& schedule) {
  auto outcome = run_stages(std::move(request), sink, tools, schedule);
  // Whatever a cancel made fail (a tool it ended, a start it refused), the run was cancelled.
  if (!outcome && tools.cancelled()) return std::unexpected(RUN_CANCELLED);
  return outcome;
}

}  // namespace kadrel
