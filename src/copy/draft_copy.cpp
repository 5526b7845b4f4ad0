#include "copy/draft_copy.h"

#include <string>
#include <utility>

namespace kadrel {
namespace {

constexpr std::string_view SCRIPT_MIDDLE = "\nShow the main moment for ";
constexpr std::string_view SCRIPT_BEFORE_CALL = ". ";
constexpr std::string_view POST_SEPARATOR = " \u2014 ";
constexpr std::string_view POST_BEFORE_CALL = " ";

std::string script_text(const Platform& platform, std::string_view brief) {
  std::string script{platform.hook};
  script.append(SCRIPT_MIDDLE).append(brief).append(SCRIPT_BEFORE_CALL).append(platform.call_to_action);
  return script;
}

std::string post_text(const Platform& platform, std::string_view brief) {
  std::string post{brief};
  post.append(POST_SEPARATOR).append(platform.hook).append(POST_BEFORE_CALL).append(platform.call_to_action);
  return post;
}

}  // namespace

nlohmann::json guide_steps_json(std::span<const GuideStepCard> steps) {
  nlohmann::json array = nlohmann::json::array();
  for (const GuideStepCard& step : steps) {
    array.push_back({
        {"id", step.id},
        {"instruction", step.instruction},
        {"source", step.source},
        {"media", step.media},
        {"tip", step.tip},
        {"evidence", step.evidence},
        {"related", step.related},
    });
  }
  return array;
}

DraftPlan plan_drafts(std::string_view brief, std::string guide_text, std::vector<GuideStepCard> guide_steps) {
  DraftPlan plan;
  plan.guide_text = std::move(guide_text);
  plan.guide_steps = std::move(guide_steps);
  for (std::size_t i = 0; i < PLATFORMS.size(); ++i) {
    const Platform& platform = PLATFORMS[i];
    PlatformCopy& copy = plan.platforms[i];
    copy.script = script_text(platform, brief);
    copy.post = post_text(platform, brief);
    copy.edit = std::string(platform.format);
  }
  return plan;
}

}  // namespace kadrel
