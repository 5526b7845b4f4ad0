#include "copy/draft_copy.h"

#include <array>
#include <string>
#include <utility>

#include "common/utf8.h"
#include "copy/platforms.h"

namespace kadrel {
namespace {

constexpr std::string_view SCRIPT_MIDDLE = "\nShow the main moment for ";
constexpr std::string_view SCRIPT_BEFORE_CALL = ". ";
// After a brief that ends its own sentence only the space: no second stop.
constexpr std::string_view SCRIPT_BEFORE_CALL_AFTER_STOP = " ";
constexpr std::string_view POST_SEPARATOR = " \u2014 ";
constexpr std::string_view POST_BEFORE_CALL = " ";

// What ends a sentence: the full stop, "!", "?" and the ellipsis, their fullwidth,
// halfwidth and doubled forms as Chinese and Japanese write them, and Thai's
// angkhankhu and khomut.
constexpr std::array<std::string_view, 15> SENTENCE_ENDS{
    ".", "!", "?", "\u2026", "\u3002", "\uff0e", "\uff61", "\uff01", "\uff1f",
    "\u203c", "\u2047", "\u2048", "\u2049", "\u0e5a", "\u0e5b"};
// Closing quotes and brackets that may stand after the end of a sentence: "Done!" or (trim it.).
constexpr std::array<std::string_view, 15> SENTENCE_CLOSERS{
    "\"", "'", ")", "]", "}", "\u2019", "\u201d", "\u00bb", "\u203a", "\u300d", "\u300f", "\uff09",
    "\u3011", "\u3009", "\u300b"};

template <std::size_t N>
bool strip_one_of(std::string_view& text, const std::array<std::string_view, N>& marks) {
  for (std::string_view mark : marks)
    if (text.ends_with(mark)) {
      text.remove_suffix(mark.size());
      return true;
    }
  return false;
}

// True when the text, less trailing white space and closing quotes or brackets, ends
// with a sentence end.
bool ends_its_sentence(std::string_view text) {
  if (!is_valid_utf8(text)) return false;
  text = trim_unicode_end(text);
  while (strip_one_of(text, SENTENCE_CLOSERS)) {
  }
  return strip_one_of(text, SENTENCE_ENDS);
}

std::string script_text(const Platform& platform, std::string_view brief) {
  std::string script{platform.hook};
  script.append(SCRIPT_MIDDLE)
      .append(brief)
      .append(ends_its_sentence(brief) ? SCRIPT_BEFORE_CALL_AFTER_STOP : SCRIPT_BEFORE_CALL)
      .append(platform.call_to_action);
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

std::string with_sound_levelled(std::string_view edit_notes) {
  std::string notes(edit_notes);
  notes += "\n";
  notes += SOUND_LEVELLED_NOTE;
  return notes;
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
