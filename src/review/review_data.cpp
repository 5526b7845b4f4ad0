#include "review/review_data.h"

#include <cstddef>

#include "copy/platforms.h"
#include "common/embedded.h"
#include "system/files.h"
#include "common/json_text.h"
#include "common/replace_all.h"
#include "common/utf8.h"
#include "guide/guide_ranking.h"
#include "media/cut_list.h"

KADREL_EMBEDDED(REVIEW_TEMPLATE);

namespace kadrel {
namespace {

using nlohmann::json;

// "<" only ever stands inside a JSON string, where "\u003c" means the same; without
// it no "</script>" or "<!--" in the data can end or change the element holding it.
constexpr std::string_view LESS_THAN_ESCAPE = "\\u003c";

bool holds_regular_file(const std::filesystem::path& folder, std::string_view name) {
  const auto status = status_no_follow(folder / name);
  return status && status->is_regular();
}

// The cut's caption, trimmed; empty for a cut past the end of the captions.
std::string caption_at(const std::vector<std::string>& captions, std::size_t position) {
  if (position >= captions.size()) return "";
  return std::string(trim_unicode(captions[position]));
}

}  // namespace

std::string_view review_template() {
  return embedded_bytes(REVIEW_TEMPLATE, REVIEW_TEMPLATE_size);
}

std::expected<std::string, std::string> write_review(const std::filesystem::path& run_folder,
                                                     std::string_view brief, const MediaInfo& reference,
                                                     const DraftPlan& plan, bool memory_used,
                                                     std::span<const GuideStepCard> shotcut_steps, System system) {
  json channels = json::array();
  for (const Platform& platform : PLATFORMS) {
    const std::filesystem::path folder = run_folder / platform.name;
    const PlatformCopy& copy = plan.copy_for(platform);
    auto rows = read_cut_list(folder);
    if (!rows) return std::unexpected(rows.error());

    json cuts = json::array();
    for (std::size_t i = 0; i < rows->size(); ++i) {
      const CutRow& row = (*rows)[i];
      json cut = json::object();
      cut["start"] = row.timeline_s;
      cut["source"] = row.input_id;
      cut["inpoint"] = row.in_s;
      cut["duration"] = row.duration_s;
      cut["caption"] = caption_at(copy.captions, i);
      cuts.push_back(std::move(cut));
    }

    json channel = json::object();
    channel["name"] = std::string(platform.name);
    channel["width"] = platform.width;
    channel["height"] = platform.height;
    channel["captioned"] = holds_regular_file(folder, CAPTIONED_FILE);
    channel["subtitles"] = holds_regular_file(folder, OVERLAY_FILE);
    channel["script"] = copy.script;
    channel["post"] = copy.post;
    channel["edit"] = copy.edit;
    channel["cuts"] = std::move(cuts);
    channels.push_back(std::move(channel));
  }

  json reference_data = json::object();
  reference_data["duration"] = reference.duration;
  reference_data["cuts"] = reference.boundaries;

  json data = json::object();
  data["title"] = std::string(brief);
  data["memory_used"] = memory_used;
  data["reference"] = std::move(reference_data);
  data["channels"] = std::move(channels);
  data["steps"] = guide_steps_json(plan.guide_steps);
  // Shotcut's guide beside CapCut's, and which of them the page offers first.
  data["shotcut_steps"] = guide_steps_json(shotcut_steps);
  json order = json::array();
  for (std::string_view editor : guide_order(system)) order.push_back(std::string(editor));
  data["guide_order"] = std::move(order);

  const std::string embedded = replace_all(json_compact(data), "<", LESS_THAN_ESCAPE);
  std::string page = replace_all(review_template(), REVIEW_DATA_PLACEHOLDER, embedded);
  if (auto written = write_file(run_folder / REVIEW_FILE, page); !written) return std::unexpected(written.error());
  return page;
}

}  // namespace kadrel
