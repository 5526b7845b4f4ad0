#pragma once
// Choosing and writing the CapCut guide and the short Premiere Pro guide for a brief.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "copy/brief_reading.h"
#include "copy/draft_copy.h"
#include "guide/guide_catalogue.h"

namespace kadrel {

/// Evidence items allowed across one CapCut guide.
inline constexpr std::size_t MEDIA_BUDGET = 6;

/// The CapCut guide: Markdown lines and steps, both in catalogue order.
struct RankedGuide {
  std::string guide_text;
  std::vector<GuideStepCard> steps;
};

/// The CapCut guide for the brief: the steps it asks for, closed over their `next`
/// links, always with the import chain. No failure path.
RankedGuide rank_capcut_guide(std::string_view brief);

/// The Premiere Pro guide for the brief as Markdown lines. No failure path.
std::string premiere_guide(std::string_view brief);

/// Each row's id and keywords, for read_brief; views into the rows' fields.
std::vector<StepKeywords> step_keywords(std::span<const GuideStep> rows);

/// Appends to `chosen`, breadth-first, every id reached through the rows' `next` links.
void follow_next(std::span<const GuideStep> rows, std::vector<std::string>& chosen);

}  // namespace kadrel
