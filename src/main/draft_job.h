#pragma once
// One platform's draft: its folder, Draft.txt, rendered media, and the verified
// joined MP4 captured with its file status.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "brain/platforms.h"
#include "main/run_types.h"
#include "media/media_info.h"
#include "media/tool_runner.h"

namespace kadrel {

inline constexpr std::string_view DRAFT_FILE = "Draft.txt";
/// The label on the first line of every Draft.txt.
inline constexpr std::string_view DRAFT_LABEL = "Template preview";
inline constexpr const char* EXPECTED_RENDERED_MP4 = "Expected a new rendered MP4 in the output folder.";

/// The shared inputs of the five platform jobs of one run, read-only while they run.
struct DraftJobContext {
  ProgressSink& sink;
  std::filesystem::path run_folder;  ///< canonical
  const nlohmann::json& plan;        ///< the DraftPlan
  const MediaInfo& reference;
  std::span<const Shot> pool;
  std::string guide_for_drafts;  ///< the plan's guide with links rewritten to "](../Guide/"
  std::span<const MediaInfo> footage;
  const ToolRunner& tools;
};

/// What a job reads of the plan's member for its platform.
struct PlatformCopy {
  std::vector<std::uint64_t> shots;  ///< preferred pool order
  std::string script;
  std::string post;
  std::string edit;
};

/// The platform's member of the plan: an object whose "shots" is an array of
/// non-negative integers and whose "script", "post" and "edit" are texts.
/// MEDIA_WORKER_STOPPED when anything is missing or of another kind.
std::expected<PlatformCopy, std::string> read_platform_copy(const nlohmann::json& plan, const Platform& platform);

/// The text of Draft.txt: "name · W x H · Template preview", then SCRIPT, POST,
/// EDIT NOTES and the guide, with no line feed added at the end. Pure.
std::string draft_text(const Platform& platform, const PlatformCopy& copy, std::string_view guide_for_drafts);

/// The file at `path` with its status read without following a final link.
/// The system's error text when the status or canonical path cannot be read;
/// EXPECTED_RENDERED_MP4 when it is not a non-empty regular file at its canonical path.
std::expected<RenderedFile, std::string> capture_rendered_file(const std::filesystem::path& path);

/// Reports the platform's name, creates its folder in the run folder, writes
/// Draft.txt before any media, renders and joins the planned shots, writes the
/// plan's MLT project beside them, verifies the joined MP4 and captures it. Returns the first failure's message unchanged.
std::expected<RenderedFile, std::string> run_platform_job(const DraftJobContext& context, const Platform& platform);

}  // namespace kadrel
