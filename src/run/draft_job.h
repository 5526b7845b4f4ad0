#pragma once
// One platform's draft: its folder, Draft.txt, rendered media, and the verified
// joined MP4 captured with its file status.
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "copy/draft_copy.h"
#include "copy/platforms.h"
#include "run/run_types.h"
#include "media/media_info.h"
#include "media/mlt_project.h"
#include "media/render.h"
#include "media/tool_runner.h"

namespace kadrel {

inline constexpr std::string_view DRAFT_FILE = "Draft.txt";
/// The label on the first line of every Draft.txt.
inline constexpr std::string_view DRAFT_LABEL = "Template preview";
inline constexpr const char* EXPECTED_RENDERED_MP4 = "Expected a new rendered MP4 in the output folder.";

/// Counts the shots a run has encoded and tells the sink, one report at a time, so
/// the counts it is given only grow. Callable from several threads.
class ShotProgress {
 public:
  /// Reports 0 of `total`.
  ShotProgress(ProgressSink& sink, std::size_t total);
  void shot_done();

 private:
  ProgressSink& sink_;
  const std::size_t total_;
  std::mutex lock_;
  std::size_t done_ = 0;
};

/// The shared inputs of the five platform jobs of one run, read-only while they run.
struct DraftJobContext {
  ProgressSink& sink;
  std::filesystem::path run_folder;  ///< canonical
  const DraftPlan& plan;
  const MediaInfo& reference;
  std::span<const Shot> pool;
  std::string guide_for_drafts;  ///< the plan's guide with links rewritten to "](../Guide/"
  std::span<const MediaInfo> footage;
  const ToolRunner& tools;
  ShotProgress* progress = nullptr;  ///< told of every encoded shot, when given
  /// The run's tone-mapping tables, baked once for all platforms; each job's own when null.
  std::shared_ptr<ToneMapLuts> tone_maps = nullptr;
  /// The clips' hashes, read once for the five projects; each project reads its own when null.
  std::shared_ptr<ShotcutHashes> clip_hashes = nullptr;
};

/// The text of Draft.txt: "name · W x H · Template preview", then SCRIPT, POST,
/// EDIT NOTES and the guide, with no line feed added at the end. Pure.
std::string draft_text(const Platform& platform, const PlatformCopy& copy, std::string_view guide_for_drafts);

/// The file at `path` with its status read without following a final link.
/// The system's error text when the status or canonical path cannot be read;
/// EXPECTED_RENDERED_MP4 when it is not a non-empty regular file at its canonical path.
std::expected<RenderedFile, std::string> capture_rendered_file(const std::filesystem::path& path);

/// A platform job between its start and its finish: Draft.txt written, the shots
/// laid out and ready to encode.
struct PlatformJob {
  const Platform* platform = nullptr;
  DraftRender render;
};

/// How many shots the platform's draft will have. Pure.
std::size_t planned_shot_count(const DraftJobContext& context, const Platform& platform);

/// The job up to its shots: reports the platform's name, creates its folder in the
/// run folder, lays out its shots, writes Draft.txt before any media and prepares
/// the render. Returns the first failure's message unchanged.
std::expected<PlatformJob, std::string> begin_platform_job(const DraftJobContext& context, const Platform& platform);

/// Encodes the job's shot `index` and counts it. Different shots of one job may be
/// encoded at once from several threads; each shot once.
std::expected<void, std::string> render_platform_shot(const DraftJobContext& context, PlatformJob& job,
                                                      std::size_t index);

/// The job after its shots: joins them, verifies the joined MP4 and captures it.
/// Returns the first failure's message unchanged.
std::expected<RenderedFile, std::string> finish_platform_job(const DraftJobContext& context, PlatformJob& job);

/// The whole job, shot after shot: reports the platform's name, creates its folder in the run folder, writes
/// Draft.txt before any media, renders and joins the planned shots, writes the
/// plan's MLT project beside them, verifies the joined MP4 and captures it. Returns the first failure's message unchanged.
std::expected<RenderedFile, std::string> run_platform_job(const DraftJobContext& context, const Platform& platform);

}  // namespace kadrel
