#include "copy/draft_copy.h"

#include <string>

#include "copy/platforms.h"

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

DraftPlan plan_drafts(std::string_view brief, std::string guide_text, nlohmann::json guide_steps) {
  DraftPlan plan = nlohmann::json::object();
  plan["_guide"] = std::move(guide_text);
  plan["_steps"] = std::move(guide_steps);
  for (const Platform& platform : PLATFORMS) {
    plan[std::string(platform.name)] = {
        {"shots", nlohmann::json::array()},
        {"edit", std::string(platform.format)},
        {"script", script_text(platform, brief)},
        {"post", post_text(platform, brief)},
    };
  }
  return plan;
}

}  // namespace kadrel
