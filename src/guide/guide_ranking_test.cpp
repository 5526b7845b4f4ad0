#include "guide/guide_ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/json_text.h"

namespace kadrel {
namespace {

using Ids = std::vector<std::string>;

Ids step_ids(const std::vector<GuideStepCard>& steps) {
  Ids ids;
  for (const GuideStepCard& step : steps) ids.push_back(step.id);
  return ids;
}

Ids ids_with_evidence(const std::vector<GuideStepCard>& steps) {
  Ids ids;
  for (const GuideStepCard& step : steps)
    if (!step.evidence.empty()) ids.push_back(step.id);
  return ids;
}

/// The id in "[id](" of each "- " line.
Ids listed_ids(std::string_view text) {
  Ids ids;
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t feed = text.find('\n', line);
    const std::string_view row = text.substr(line, feed - line);
    if (row.starts_with("- ")) {
      const std::size_t open = row.rfind(" [");
      ids.emplace_back(row.substr(open + 2, row.find("](", open) - open - 2));
    }
    line = feed + 1;
  }
  return ids;
}

std::size_t line_count(std::string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

const Ids KEYWORDLESS_GUIDE = {"import", "sequence", "frame", "review", "export"};

struct BriefCase {
  std::string brief;
  Ids steps;
  Ids with_evidence;
};

const std::vector<BriefCase>& capcut_cases() {
  static const std::vector<BriefCase> cases = {
      {"", KEYWORDLESS_GUIDE, KEYWORDLESS_GUIDE},
      {"Morning coffee routine", KEYWORDLESS_GUIDE, KEYWORDLESS_GUIDE},
      {"no review", KEYWORDLESS_GUIDE, KEYWORDLESS_GUIDE},
      {"Add captions and trim the intro",
       {"import", "sequence", "trim", "frame", "caption", "proofread", "review", "export"},
       {"trim", "caption", "proofread", "review"}},
      // srt without a word for transcription drops the automatic captions
      {"add subtitles from my srt file",
       {"import", "sequence", "frame", "srt", "proofread", "review", "export"},
       {"srt", "proofread", "review", "export", "import", "sequence"}},
      {"transcribe the interview and use my srt",
       {"import", "sequence", "frame", "srt", "caption", "proofread", "review", "export"},
       {"srt", "caption", "proofread", "review", "export", "import"}},
      {"SUBTITLES from my SRT, TRANSCRIPT too", {"import", "sequence", "frame", "srt", "caption", "proofread", "review", "export"},
       {"srt", "caption", "proofread", "review", "export", "import"}},
      {"ไฟล์ซับ ถอดเสียง", {"import", "sequence", "frame", "srt", "caption", "proofread", "review", "export"},
       {"srt", "caption", "proofread", "review", "export", "import"}},
      {"ไฟล์ซับ ซับ", {"import", "sequence", "frame", "srt", "proofread", "review", "export"},
       {"srt", "proofread", "review", "export", "import", "sequence"}},
      // a video that does not fit leaves the budget to later pictures
      {"trim, split, transition and crop",
       {"import", "sequence", "trim", "split", "transition", "frame", "crop", "review", "export"},
       {"trim", "split"}},
      {"captions, crop and trim",
       {"import", "sequence", "trim", "frame", "crop", "caption", "proofread", "review", "export"},
       {"caption", "crop", "proofread", "frame"}},
      {"crop then audio", {"import", "sequence", "frame", "crop", "audio", "review", "export"},
       {"frame", "crop", "audio", "review"}},
      {"cut it", {"import", "sequence", "split", "cut", "frame", "review", "export"},
       {"split", "cut", "review", "export"}},
  };
  return cases;
}

TEST(GuideRanking, CapcutStepsAndEvidenceForBriefs) {
  const std::vector<BriefCase>& cases = capcut_cases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const RankedGuide guide = rank_capcut_guide(cases[i].brief);
    EXPECT_EQ(step_ids(guide.steps), cases[i].steps) << "row " << i << ": " << cases[i].brief;
    EXPECT_EQ(listed_ids(guide.guide_text), cases[i].steps) << "row " << i << ": " << cases[i].brief;
    Ids expected_evidence = cases[i].with_evidence;
    std::sort(expected_evidence.begin(), expected_evidence.end());
    Ids evidence = ids_with_evidence(guide.steps);
    std::sort(evidence.begin(), evidence.end());
    EXPECT_EQ(evidence, expected_evidence) << "row " << i << ": " << cases[i].brief;
  }
}

// Shotcut's guide reads the brief as CapCut's does, with the same subtitle-file rule,
// links and budget: the same steps, opening the project where CapCut imports shots.
TEST(GuideRanking, ShotcutStepsAndEvidenceForTheSameBriefs) {
  const auto as_shotcut = [](Ids ids) {
    std::replace(ids.begin(), ids.end(), std::string("import"), std::string("open"));
    return ids;
  };
  std::vector<BriefCase> cases = capcut_cases();
  cases.push_back({"open the mlt project", {"open", "sequence", "frame", "review", "export"},
                   {"open", "sequence", "frame", "review", "export"}});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const RankedGuide guide = rank_shotcut_guide(cases[i].brief);
    EXPECT_EQ(step_ids(guide.steps), as_shotcut(cases[i].steps)) << "row " << i << ": " << cases[i].brief;
    EXPECT_EQ(listed_ids(guide.guide_text), as_shotcut(cases[i].steps)) << "row " << i << ": " << cases[i].brief;
    Ids expected_evidence = as_shotcut(cases[i].with_evidence);
    std::sort(expected_evidence.begin(), expected_evidence.end());
    Ids evidence = ids_with_evidence(guide.steps);
    std::sort(evidence.begin(), evidence.end());
    EXPECT_EQ(evidence, expected_evidence) << "row " << i << ": " << cases[i].brief;
  }
}

TEST(GuideRanking, ShotcutGuideTextAndStepObject) {
  const RankedGuide guide = rank_shotcut_guide("trim the intro");
  EXPECT_EQ(line_count(guide.guide_text), 12u);
  EXPECT_TRUE(guide.guide_text.starts_with(
      "- In Shotcut, choose File \u203a Open File\u2026 (Ctrl+O) and open the platform's project from its folder, "
      "for example Instagram/Instagram.mlt. It opens as the timeline with every shot on the original footage, on "
      "the draft's canvas at 30 fps. Keep the footage where it was. [open](https://shotcut.org/tutorials/)\n"
      "  [Illustrated step](Guide/shotcut-open.jpg)\n"
      "- The shots lie end to end on track V1"));
  EXPECT_NE(guide.guide_text.find("  [Illustrated step](Guide/shotcut-trim.mp4)\n"), std::string::npos);
  for (const char* mac_word : {"Mac", "\u2318", "CapCut"})
    EXPECT_EQ(guide.guide_text.find(mac_word), std::string::npos) << mac_word;
  const GuideStepCard& trim = guide.steps.at(2);
  EXPECT_EQ(trim.id, "trim");
  EXPECT_EQ(trim.media, "Guide/shotcut-trim.mp4");
  EXPECT_EQ(trim.source, "https://shotcut.org/howtos/keyboard-shortcuts/");
  EXPECT_EQ(trim.tip, "Select the clip on V1 and find its right edge.\nDrag that edge left to shorten the ending.\n"
                      "Play across the cut and listen for clipped words.");
  EXPECT_EQ(trim.evidence, (std::vector<std::string>{"0.75s", "2.25s", "3.75s"}));
  EXPECT_EQ(trim.related, std::vector<std::string>{"review"});
}

TEST(GuideRanking, GuideFileStepsNameTheirEditorCapcutsFirst) {
  const RankedGuide capcut = rank_capcut_guide("trim");
  const RankedGuide shotcut = rank_shotcut_guide("trim");
  const EditorSteps guides[] = {{CAPCUT_EDITOR, capcut.steps}, {SHOTCUT_EDITOR, shotcut.steps}};
  const nlohmann::json all = steps_of_all_guides(guides);
  const nlohmann::json capcut_steps = guide_steps_json(capcut.steps), shotcut_steps = guide_steps_json(shotcut.steps);
  ASSERT_EQ(all.size(), capcut.steps.size() + shotcut.steps.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool capcuts = i < capcut.steps.size();
    nlohmann::json step = all[i];
    EXPECT_EQ(step.at("editor"), capcuts ? "capcut" : "shotcut") << "step " << i;
    step.erase("editor");
    EXPECT_EQ(step, capcuts ? capcut_steps[i] : shotcut_steps[i - capcut.steps.size()]) << "step " << i;
  }
  EXPECT_TRUE(json_compact(all[0]).starts_with("{\"editor\":\"capcut\",\"evidence\":"));
  EXPECT_EQ(steps_of_all_guides({}), nlohmann::json::array());
}

// Each Draft.txt carries the guide of the system's own editor, its lessons one folder up.
TEST(GuideRanking, DraftsCarryTheGuideOfTheSystemsEditor) {
  const std::string capcut = "- C [import](https://c)\n  [Illustrated step](Guide/import.jpg)\n";
  const std::string shotcut = "- S [open](https://s)\n  [Illustrated step](Guide/shotcut-open.jpg)\n";
  EXPECT_EQ(guide_for_drafts(capcut, shotcut, System::Linux),
            "- S [open](https://s)\n  [Illustrated step](../Guide/shotcut-open.jpg)\n");
  EXPECT_EQ(guide_for_drafts(capcut, shotcut, System::Mac),
            "- C [import](https://c)\n  [Illustrated step](../Guide/import.jpg)\n");
  EXPECT_EQ(guide_order(System::Linux), (std::array<std::string_view, 2>{"shotcut", "capcut"}));
  EXPECT_EQ(guide_order(System::Mac), (std::array<std::string_view, 2>{"capcut", "shotcut"}));
  // On this Linux build the drafts speak of Shotcut only.
  const std::string drafts = guide_for_drafts(rank_capcut_guide("split it").guide_text,
                                              rank_shotcut_guide("split it").guide_text);
  for (const char* mac_word : {"Mac", "\u2318", "CapCut"})
    EXPECT_EQ(drafts.find(mac_word), std::string::npos) << mac_word;
  EXPECT_NE(drafts.find("](../Guide/shotcut-split.mp4)"), std::string::npos) << drafts;
}

TEST(GuideRanking, KeywordlessGuideTextAndStepObject) {
  const RankedGuide guide = rank_capcut_guide("Morning coffee routine");
  EXPECT_EQ(line_count(guide.guide_text), 10u);
  EXPECT_TRUE(guide.guide_text.ends_with(")\n"));
  EXPECT_TRUE(guide.guide_text.starts_with(
      "- In CapCut Desktop on Mac, click Create project (or New project). Choose Media > Import and "
      "select only the numbered shot-*.mp4 files from one platform folder. The combined MP4 repeats "
      "those shots. [import](https://www.capcut.com/resource/capcut-desktop-tutorial)\n"
      "  [Illustrated step](Guide/import.jpg)\n"
      "- Drag shot-00.mp4"));
  EXPECT_EQ(json_compact(guide_steps_json(guide.steps).at(2)),
            "{\"evidence\":[\"diagram\"],\"id\":\"frame\",\"instruction\":\"With a shot on the timeline, "
            "click Ratio below the preview. Match the platform draft (9:16, 4:5 or 16:9). Review the first, "
            "middle and last frames for clipped faces and unwanted padding.\",\"media\":\"Guide/frame.jpg\","
            "\"related\":[\"review\"],\"source\":\"https://www.capcut.com/resource/"
            "how-to-crop-and-zoom-a-video-in-capcut\",\"tip\":\"Use Ratio to match the draft canvas.\\nCheck "
            "the start, middle and end for clipped action.\"}");
  EXPECT_EQ(guide.steps.at(4).related, Ids{});
}

TEST(GuideRanking, VideoStepOutsideTheBudgetKeepsItsLesson) {
  const RankedGuide guide = rank_capcut_guide("trim, split, transition and crop");
  const auto transition = std::find_if(guide.steps.begin(), guide.steps.end(),
                                       [](const GuideStepCard& s) { return s.id == "transition"; });
  ASSERT_NE(transition, guide.steps.end());
  EXPECT_EQ(transition->media, "Guide/transition.mp4");
  EXPECT_EQ(transition->tip,
            "Place two clips side by side on one track.\nDrag an effect from Transitions onto the join.\n"
            "Adjust Duration and preview the whole transition.");
  EXPECT_EQ(transition->evidence, Ids{});
  EXPECT_NE(guide.guide_text.find("  [Illustrated step](Guide/transition.mp4)\n"), std::string::npos);
  const auto trim = std::find_if(guide.steps.begin(), guide.steps.end(),
                                 [](const GuideStepCard& s) { return s.id == "trim"; });
  ASSERT_NE(trim, guide.steps.end());
  EXPECT_EQ(trim->evidence, (Ids{"0.75s", "2.25s", "3.75s"}));
}

TEST(GuideRanking, FollowNextExtendsBreadthFirst) {
  struct Case {
    Ids chosen;
    Ids expected;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"cut"}, {"cut", "split", "review", "export"}},
      {{"nope", "crop"}, {"nope", "crop", "frame", "review", "export"}},
      {{"srt", "caption", "trim"}, {"srt", "caption", "trim", "proofread", "review", "export"}},
      {{"export", "import"}, {"export", "import", "sequence", "frame", "review"}},
  };
  const std::vector<GuideStep> rows = load_guide_steps("capcut");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Ids chosen = cases[i].chosen;
    follow_next(rows, chosen);
    EXPECT_EQ(chosen, cases[i].expected) << "row " << i;
  }
}

TEST(GuideRanking, PremiereGuideForBriefs) {
  struct Case {
    std::string brief;
    Ids steps;
  };
  const std::vector<Case> cases = {
      {"Morning coffee routine", {"import", "sequence", "export"}},
      {"add thai subtitles", {"import", "sequence", "caption", "export"}},
      {"media first, then text", {"import", "sequence", "caption", "export"}},
      {"no subtitles", {"import", "sequence", "export"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string text = premiere_guide(cases[i].brief);
    EXPECT_EQ(listed_ids(text), cases[i].steps) << "row " << i << ": " << cases[i].brief;
    EXPECT_EQ(line_count(text), cases[i].steps.size()) << "row " << i;
  }
  EXPECT_EQ(premiere_guide("add thai subtitles"),
            "- Import the numbered shots into a new bin and sort by name. "
            "[import](https://helpx.adobe.com/premiere-pro/user-guide.html)\n"
            "- Create a sequence from the first clip. Append the remaining shots and verify cuts.tsv. "
            "[sequence](https://helpx.adobe.com/premiere-pro/user-guide.html)\n"
            "- Use the Text panel to review the transcript and create captions. "
            "[caption](https://helpx.adobe.com/premiere-pro/user-guide.html)\n"
            "- Check the sequence dimensions and export a new H.264 file. "
            "[export](https://helpx.adobe.com/premiere-pro/user-guide.html)\n");
}

}  // namespace
}  // namespace kadrel
