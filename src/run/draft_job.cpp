#include "run/draft_job.h"

#include <unistd.h>

#include "system/captured_file.h"
#include "system/files.h"
#include "media/loudness.h"
#include "media/mlt_project.h"
#include "media/render.h"
#include "media/shot_plan.h"
#include "media/verify.h"

namespace kadrel {

std::string draft_text(const Platform& platform, const PlatformCopy& copy, std::string_view guide_for_drafts) {
  std::string text{platform.name};
  text += " \u00b7 ";
  text += std::to_string(platform.width);
  text += " x ";
  text += std::to_string(platform.height);
  text += " \u00b7 ";
  text += DRAFT_LABEL;
  text += "\n\nSCRIPT\n";
  text += copy.script;
  text += "\n\nPOST\n";
  text += copy.post;
  text += "\n\nEDIT NOTES\n";
  text += copy.edit;
  text += "\n\n";
  text += guide_for_drafts;
  return text;
}

std::expected<RenderedFile, std::string> capture_rendered_file(const std::filesystem::path& path) {
  // A link anywhere on the way would let the file change under a name the hand-off trusts.
  auto status = current_file_status(path);
  if (!status) {
    if (status.error().replaced) return std::unexpected(std::string(EXPECTED_RENDERED_MP4));
    return std::unexpected(std::move(status.error().system_message));
  }
  if (status->size == 0) return std::unexpected(std::string(EXPECTED_RENDERED_MP4));
  return RenderedFile{path, *status};
}

ShotProgress::ShotProgress(ProgressSink& sink, std::size_t total) : sink_(sink), total_(total) {
  sink_.report_shots(0, total_);
}

void ShotProgress::shot_done() {
  // Counting and reporting under one lock: two shots ending together never reach
  // the sink as 5 after 6.
  std::lock_guard guard(lock_);
  sink_.report_shots(++done_, total_);
}

std::size_t planned_shot_count(const DraftJobContext& context, const Platform& platform) {
  return plan_platform_shots(platform, context.reference, context.pool, {}).size();
}

std::expected<PlatformJob, std::string> begin_platform_job(const DraftJobContext& context, const Platform& platform) {
  context.sink.report(platform.name);

  const std::filesystem::path folder = context.run_folder / platform.name;
  if (auto made = create_folder(folder); !made) return std::unexpected(std::move(made.error()));

  // Every platform walks the pool in its own default order.
  const std::vector<Shot> shots = plan_platform_shots(platform, context.reference, context.pool, {});

  // Draft.txt goes in before any media, so a failed render still leaves the texts.
  PlatformCopy copy = context.plan.copy_for(platform);
  // A draft of silent clips has no sound to level.
  if (plan_has_sound(context.footage, shots)) copy.edit = with_sound_levelled(copy.edit);
  if (auto written = write_new_file(folder / DRAFT_FILE, draft_text(platform, copy, context.guide_for_drafts));
      !written)
    return std::unexpected(std::move(written.error()));

  auto render = begin_draft_render(folder, platform, context.footage, shots, context.tone_maps);
  if (!render) return std::unexpected(std::move(render.error()));
  return PlatformJob{&platform, std::move(*render)};
}

std::expected<void, std::string> render_platform_shot(const DraftJobContext& context, PlatformJob& job,
                                                      std::size_t index) {
  if (auto rendered = render_shot(context.tools, job.render, index); !rendered) return rendered;
  if (context.progress != nullptr) context.progress->shot_done();
  return {};
}

std::expected<RenderedFile, std::string> finish_platform_job(const DraftJobContext& context, PlatformJob& job) {
  const Platform& platform = *job.platform;
  const std::vector<Shot>& shots = job.render.plan;
  auto joined = join_draft(context.tools, job.render);
  if (!joined) return std::unexpected(std::move(joined.error()));
  // The project's shots at the levels the draft joined them at.
  const std::vector<double> shot_gains = shot_gains_in_draft(job.render);
  if (auto project = write_mlt_project(job.render.folder, platform, context.footage, shots,
                                       {job.render.tone_maps.get(), &context.tools, context.clip_hashes.get()},
                                       STDERR_FILENO, shot_gains);
      !project)
    return std::unexpected(std::move(project.error()));

  if (auto verified = verify_render(context.tools, *joined, platform.width, platform.height, plan_seconds(shots));
      !verified)
    return std::unexpected(std::move(verified.error()));

  auto rendered = capture_rendered_file(*joined);
  // The project, when it was written, is captured too: the hand-off may give it to the editor.
  const std::filesystem::path project = job.render.folder / mlt_project_file_name(platform);
  if (rendered)
    if (auto status = current_file_status(project)) rendered->project = CapturedFile{project, *status};
  return rendered;
}

std::expected<RenderedFile, std::string> run_platform_job(const DraftJobContext& context, const Platform& platform) {
  auto job = begin_platform_job(context, platform);
  if (!job) return std::unexpected(std::move(job.error()));
  for (std::size_t i = 0; i < job->render.plan.size(); ++i)
    if (auto rendered = render_platform_shot(context, *job, i); !rendered)
      return std::unexpected(std::move(rendered.error()));
  return finish_platform_job(context, *job);
}

}  // namespace kadrel
