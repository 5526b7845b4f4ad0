#pragma once
// Review.html: the page data assembled from a finished run, embedded in the page template.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "copy/draft_copy.h"
#include "media/media_info.h"
#include "system/this_system.h"

namespace kadrel {

inline constexpr std::string_view REVIEW_FILE = "Review.html";
/// The template's one placeholder: the whole content of its data element.
inline constexpr std::string_view REVIEW_DATA_PLACEHOLDER = "__KADREL_DATA__";
/// Files a platform folder may hold beside the draft; the page offers them when present.
inline constexpr std::string_view CAPTIONED_FILE = "Captioned.mp4";
inline constexpr std::string_view OVERLAY_FILE = "Overlay.srt";

/// The page template REVIEW_TEMPLATE, as stored in the program.
std::string_view review_template();

/// Builds the page data from the run folder's cut lists and the given run facts
/// (the plan's texts, captions and CapCut's guide steps, and `shotcut_steps`),
/// writes `<run_folder>/Review.html` (created or truncated) and returns the page
/// text; the page offers the two guides in the system's guide_order. Fails with
/// the first cut list's message (nothing written) or the system's error text.
std::expected<std::string, std::string> write_review(const std::filesystem::path& run_folder,
                                                     std::string_view brief, const MediaInfo& reference,
                                                     const DraftPlan& plan, bool memory_used,
                                                     std::span<const GuideStepCard> shotcut_steps = {},
                                                     System system = THIS_SYSTEM);

}  // namespace kadrel
