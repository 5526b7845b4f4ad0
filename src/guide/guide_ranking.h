#pragma once
// Choosing and writing the guides for a brief: CapCut's and Shotcut's, each with
// its lessons, and the short Premiere Pro guide.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "copy/brief_reading.h"
#include "copy/draft_copy.h"
#include "guide/guide_catalogue.h"
#include "guide/guide_media.h"
#include "system/this_system.h"

namespace kadrel {

/// Evidence items allowed across one CapCut guide.
inline constexpr std::size_t MEDIA_BUDGET = 6;

/// A guide of one editor: Markdown lines and steps, both in catalogue order.
struct RankedGuide {
  std::string guide_text;
  std::vector<GuideStepCard> steps;
};

/// The CapCut guide for the brief: the steps it asks for, closed over their `next`
/// links, always with the import chain. No failure path.
RankedGuide rank_capcut_guide(std::string_view brief);

/// The Premiere Pro guide for the brief as Markdown lines. No failure path.
std::string premiere_guide(std::string_view brief);

/// The Shotcut guide for the brief, chosen as CapCut's is (the steps it asks for, the
/// subtitle-file rule, the `next` links, the evidence budget) and always with the
/// chain from opening the platform's project; its lessons are Shotcut's own. No
/// failure path.
RankedGuide rank_shotcut_guide(std::string_view brief);

/// The steps of the guides with lessons as Guide.json holds them, in the order
/// given (CapCut's, then Shotcut's): each step's object (guide_steps_json) with the
/// member "editor" added ("capcut" or "shotcut"). Pure.
nlohmann::json steps_of_all_guides(std::span<const EditorSteps> guides);

/// The editors of the guides with lessons in the order a user meets them (the review
/// page's tabs): first the editor the system's desktop hands the drafts to, Shotcut
/// on Linux and CapCut on macOS.
std::array<std::string_view, 2> guide_order(System system = THIS_SYSTEM);

/// The guide every Draft.txt carries after its edit notes: the text of the first
/// editor of guide_order, its lesson links made relative to a platform folder
/// ("](../Guide/"). Pure.
std::string guide_for_drafts(std::string_view capcut_text, std::string_view shotcut_text,
                             System system = THIS_SYSTEM);

/// Each row's id and keywords, for read_brief; views into the rows' fields.
std::vector<StepKeywords> step_keywords(std::span<const GuideStep> rows);

/// Appends to `chosen`, breadth-first, every id reached through the rows' `next` links.
void follow_next(std::span<const GuideStep> rows, std::vector<std::string>& chosen);

}  // namespace kadrel
