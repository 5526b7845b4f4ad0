#pragma once
// The draft plan: the CapCut guide and each platform's script, post text and edit notes.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kadrel {

/// "_guide" (Markdown), "_steps" (guide step objects) and one object per platform
/// name holding "shots", "edit", "script" and "post".
using DraftPlan = nlohmann::json;

/// The plan for the brief, which is quoted unchanged in every text, carrying the
/// guide ranked for it (its Markdown and its step objects) unchanged. No input or
/// output, no failure path.
DraftPlan plan_drafts(std::string_view brief, std::string guide_text, nlohmann::json guide_steps);

}  // namespace kadrel
