#include "guide/guide_ranking.h"

#include <algorithm>
#include <set>

#include "copy/brief_reading.h"
#include "common/replace_all.h"
#include "common/utf8.h"
#include "guide/guide_media.h"

namespace kadrel {
namespace {

constexpr std::string_view IMPORT_STEP = "import";
// Shotcut starts from the project the run wrote, opened rather than imported.
constexpr std::string_view OPEN_PROJECT_STEP = "open";
constexpr std::string_view NO_NEXT_STEP = "-";
// Someone who brings a subtitle file gets automatic captions only when the brief
// asks for transcription.
constexpr std::string_view SUBTITLE_FILE_STEP = "srt";
constexpr std::string_view AUTO_CAPTION_STEP = "caption";
constexpr std::string_view TRANSCRIPTION_WORD = "transcri";
constexpr std::string_view THAI_TRANSCRIPTION_WORD = "ถอดเสียง";
constexpr std::string_view ILLUSTRATED_STEP_LINK = "  [Illustrated step](";

bool has(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

/// The pieces of a `next` field, without the "-" that marks no next step.
std::vector<std::string_view> next_ids(std::string_view next) {
  std::vector<std::string_view> ids;
  while (true) {
    const std::size_t comma = next.find(',');
    const std::string_view piece = next.substr(0, comma);
    if (piece != NO_NEXT_STEP) ids.push_back(piece);
    if (comma == std::string_view::npos) return ids;
    next.remove_prefix(comma + 1);
  }
}

/// "- instruction [id](source)" and a line feed.
std::string step_line(const GuideStep& row) {
  std::string line = "- ";
  line.append(row.instruction).append(" [").append(row.id).append("](").append(row.source).append(")\n");
  return line;
}

std::string media_path(const LessonMedia& lesson) {
  std::string path{GUIDE_FOLDER};
  path.append("/").append(lesson.file_name);
  return path;
}

GuideStepCard step_card(const GuideStep& row, const LessonMedia* lesson, bool within_budget) {
  GuideStepCard card{std::string(row.id), std::string(row.instruction), std::string(row.source), {}, {}, {}, {}};
  for (std::string_view id : next_ids(row.next)) card.related.emplace_back(id);
  if (lesson == nullptr) return card;
  card.media = media_path(*lesson);
  card.tip = std::string(trim_unicode(lesson->caption));
  if (within_budget)
    for (std::string_view label : lesson->evidence) card.evidence.emplace_back(label);
  return card;
}

/// The steps whose evidence fits the budget, spent in chosen order; a step that
/// does not fit leaves the rest for later, cheaper steps.
std::set<std::string, std::less<>> steps_within_budget(std::string_view editor,
                                                       const std::vector<std::string>& chosen) {
  std::set<std::string, std::less<>> within;
  std::size_t remaining = MEDIA_BUDGET;
  for (const std::string& id : chosen) {
    const LessonMedia* lesson = lesson_for(editor, id);
    if (lesson == nullptr || lesson->evidence.size() > remaining) continue;
    remaining -= lesson->evidence.size();
    within.insert(id);
  }
  return within;
}

}  // namespace

std::vector<StepKeywords> step_keywords(std::span<const GuideStep> rows) {
  std::vector<StepKeywords> keywords;
  keywords.reserve(rows.size());
  for (const GuideStep& row : rows) keywords.push_back({row.id, row.keywords});
  return keywords;
}

void follow_next(std::span<const GuideStep> rows, std::vector<std::string>& chosen) {
  for (std::size_t position = 0; position < chosen.size(); ++position) {
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const GuideStep& step) { return step.id == chosen[position]; });
    if (row == rows.end()) continue;
    for (std::string_view id : next_ids(row->next))
      if (!has(chosen, id)) chosen.emplace_back(id);
  }
}

namespace {

/// A guide with lessons: the brief's steps less automatic captions for someone who
/// brings a subtitle file, closed over `next`, always with the chain from `first_step`.
RankedGuide rank_guide(std::string_view editor, std::string_view first_step, std::string_view brief) {
  const std::vector<GuideStep> rows = load_guide_steps(editor);
  std::vector<std::string> chosen = read_brief(step_keywords(rows), brief).wanted;
  if (has(chosen, SUBTITLE_FILE_STEP) && !lowercase_full(brief).contains(TRANSCRIPTION_WORD) &&
      !brief.contains(THAI_TRANSCRIPTION_WORD))
    std::erase(chosen, AUTO_CAPTION_STEP);
  follow_next(rows, chosen);
  // The chain from the first step is part of every guide.
  if (!has(chosen, first_step)) {
    chosen.emplace_back(first_step);
    follow_next(rows, chosen);
  }
  const auto within_budget = steps_within_budget(editor, chosen);

  RankedGuide guide;
  for (const GuideStep& row : rows) {
    if (!has(chosen, row.id)) continue;
    const LessonMedia* lesson = lesson_for(editor, row.id);
    guide.guide_text += step_line(row);
    if (lesson != nullptr) guide.guide_text.append(ILLUSTRATED_STEP_LINK).append(media_path(*lesson)).append(")\n");
    guide.steps.push_back(step_card(row, lesson, within_budget.contains(row.id)));
  }
  return guide;
}

}  // namespace

RankedGuide rank_capcut_guide(std::string_view brief) { return rank_guide(CAPCUT_EDITOR, IMPORT_STEP, brief); }

RankedGuide rank_shotcut_guide(std::string_view brief) {
  return rank_guide(SHOTCUT_EDITOR, OPEN_PROJECT_STEP, brief);
}

nlohmann::json steps_of_all_guides(std::span<const EditorSteps> guides) {
  nlohmann::json all = nlohmann::json::array();
  for (const EditorSteps& guide : guides)
    for (nlohmann::json step : guide_steps_json(guide.steps)) {
      step["editor"] = std::string(guide.editor);
      all.push_back(std::move(step));
    }
  return all;
}

std::array<std::string_view, 2> guide_order(System system) {
  if (system == System::Linux) return {SHOTCUT_EDITOR, CAPCUT_EDITOR};
  return {CAPCUT_EDITOR, SHOTCUT_EDITOR};
}

std::string guide_for_drafts(std::string_view capcut_text, std::string_view shotcut_text, System system) {
  const std::string_view text = guide_order(system).front() == SHOTCUT_EDITOR ? shotcut_text : capcut_text;
  // Each Draft.txt sits one folder below the run folder that holds Guide/.
  return replace_all(text, "](Guide/", "](../Guide/");
}

std::string premiere_guide(std::string_view brief) {
  const std::vector<GuideStep> rows = load_guide_steps(PREMIERE_EDITOR);
  std::vector<std::string> chosen = read_brief(step_keywords(rows), brief).wanted;
  if (!has(chosen, IMPORT_STEP)) chosen.emplace_back(IMPORT_STEP);
  follow_next(rows, chosen);
  std::string text;
  for (const GuideStep& row : rows)
    if (has(chosen, row.id)) text += step_line(row);
  return text;
}

}  // namespace kadrel
