#pragma once
// The draft plan: the CapCut guide and each platform's script, post text and edit notes.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "copy/platforms.h"

namespace kadrel {

/// One step of the CapCut guide as the plan carries it to the lesson files,
/// Guide.json and the review page.
struct GuideStepCard {
  std::string id;           ///< the catalogue row's id
  std::string instruction;  ///< the instruction shown to the user
  std::string source;       ///< the editor maker's article
  std::string media;        ///< the lesson's link, "Guide/" and its file name; empty without a lesson
  std::string tip;          ///< the lesson's caption, trimmed; empty without a lesson
  std::vector<std::string> evidence;  ///< the lesson's evidence, when the guide's budget has room for it
  std::vector<std::string> related;   ///< ids of the steps that follow it
  bool operator==(const GuideStepCard&) const = default;
};

/// The steps in order, each an object of the seven members above under their
/// own names: what Guide.json and the review page's "steps" hold. Pure.
nlohmann::json guide_steps_json(std::span<const GuideStepCard> steps);

/// One platform's texts.
struct PlatformCopy {
  std::string script;
  std::string post;
  std::string edit;                   ///< the edit notes
  std::vector<std::string> captions;  ///< one per cut, shown on the review page; plan_drafts writes none
};

/// Everything the texts of a run are made of.
struct DraftPlan {
  std::string guide_text;  ///< the CapCut guide in Markdown; its picture links begin "](Guide/"
  std::vector<GuideStepCard> guide_steps;
  std::array<PlatformCopy, PLATFORMS.size()> platforms;  ///< platforms[i] belongs to PLATFORMS[i]
  nlohmann::json planning_metrics;  ///< copied into Timing.json as "planning"; plan_drafts leaves it null

  /// The copy of `platform`, which must be an element of PLATFORMS itself (not a copy of one).
  const PlatformCopy& copy_for(const Platform& platform) const {
    return platforms[static_cast<std::size_t>(&platform - PLATFORMS.data())];
  }
};

/// The edit notes' line for a draft whose sound was levelled (media/loudness.h).
inline constexpr std::string_view SOUND_LEVELLED_NOTE = "Sound levelled to \u221214 LUFS";

/// The edit notes followed by SOUND_LEVELLED_NOTE on a line of its own. Pure.
std::string with_sound_levelled(std::string_view edit_notes);

/// The plan for the brief, which is quoted unchanged in every text, carrying the
/// guide ranked for it (its Markdown and its steps) unchanged. No input or
/// output, no failure path.
DraftPlan plan_drafts(std::string_view brief, std::string guide_text, std::vector<GuideStepCard> guide_steps);

}  // namespace kadrel
