#include "copy/draft_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json_text.h"
#include "copy/platforms.h"

namespace kadrel {
namespace {

TEST(DraftCopy, TextsForAPlainBrief) {
  const DraftPlan plan = plan_drafts("Morning coffee routine", "", {});
  const PlatformCopy& instagram = plan.platforms[0];
  EXPECT_EQ(instagram.script,
            "Start with the reveal.\nShow the main moment for Morning coffee routine. Save this for later.");
  EXPECT_EQ(instagram.post, "Morning coffee routine \u2014 Start with the reveal. Save this for later.");
  EXPECT_EQ(instagram.edit, "Reels \u00b7 visual payoff first, then a saveable detail and loop back");
  EXPECT_EQ(plan.platforms[4].post,
            "Morning coffee routine \u2014 See the result in seconds. What would you change?");
  EXPECT_EQ(plan.platforms[4].script,
            "See the result in seconds.\nShow the main moment for Morning coffee routine. What would you change?");
  EXPECT_EQ(plan.platforms[2].script,
            "Here\u2019s how it started.\nShow the main moment for Morning coffee routine. "
            "Share this with someone who would try it.");
}

TEST(DraftCopy, SoundLevelledIsALineOfItsOwnAfterTheEditNotes) {
  // The minus sign is U+2212, as the platforms' loudness targets are written.
  EXPECT_EQ(with_sound_levelled("Reels \u00b7 visual payoff first"),
            "Reels \u00b7 visual payoff first\nSound levelled to \xe2\x88\x92" "14 LUFS");
}

TEST(DraftCopy, PlanShape) {
  const std::vector<GuideStepCard> steps = {
      {"import", "Import", "https://x", "Guide/import.jpg", "ตรวจคำ", {"diagram"}, {"sequence"}}};
  const DraftPlan plan = plan_drafts("Morning coffee routine", "- Import [import](https://x)\n", steps);
  EXPECT_EQ(plan.guide_text, "- Import [import](https://x)\n");
  EXPECT_EQ(plan.guide_steps, steps);
  EXPECT_TRUE(plan.planning_metrics.is_null());
  for (std::size_t i = 0; i < PLATFORMS.size(); ++i) {
    const Platform& platform = PLATFORMS[i];
    SCOPED_TRACE(std::string(platform.name));
    EXPECT_EQ(&plan.copy_for(platform), &plan.platforms[i]);
    EXPECT_EQ(plan.platforms[i].edit, platform.format);
    EXPECT_TRUE(plan.platforms[i].script.starts_with(platform.hook));
    EXPECT_TRUE(plan.platforms[i].captions.empty());
  }
}

TEST(DraftCopy, GuideStepsAsJsonObjects) {
  const std::vector<GuideStepCard> steps = {
      {"import", "Choose Media > Import.", "https://x/import", "Guide/import.jpg", "Line one\nline two",
       {"diagram"}, {"sequence", "frame"}},
      {"srt", "Import \"my.srt\"", "https://x/srt", "", "", {}, {}},
  };
  EXPECT_EQ(json_compact(guide_steps_json(steps)),
            R"([{"evidence":["diagram"],"id":"import","instruction":"Choose Media > Import.","media":"Guide/import.jpg",)"
            R"("related":["sequence","frame"],"source":"https://x/import","tip":"Line one\nline two"},)"
            R"({"evidence":[],"id":"srt","instruction":"Import \"my.srt\"","media":"","related":[],"source":"https://x/srt",)"
            R"("tip":""}])");
  EXPECT_EQ(json_compact(guide_steps_json({})), "[]");
}

TEST(DraftCopy, BriefIsCarriedUnchanged) {
  const std::vector<std::string> briefs = {
      "  two\nlines\r\n",
      "quotes \" ' \u2019 and \\ backslashes \\n",
      "</script><script>alert(1)</script>",
      "a \u2014 dash, ไม่ต้องใส่ซับ & <b>mixed</b>",
      std::string(8192, 'z'),
  };
  for (std::size_t i = 0; i < briefs.size(); ++i) {
    const DraftPlan plan = plan_drafts(briefs[i], "", {});
    for (const Platform& platform : PLATFORMS) {
      const PlatformCopy& draft = plan.copy_for(platform);
      EXPECT_EQ(draft.script, std::string(platform.hook) + "\nShow the main moment for " + briefs[i] + ". " +
                                        std::string(platform.call_to_action))
          << "row " << i << " " << platform.name;
      EXPECT_EQ(draft.post, briefs[i] + " \u2014 " + std::string(platform.hook) + " " +
                                      std::string(platform.call_to_action))
          << "row " << i << " " << platform.name;
    }
  }
}

// A brief that ends its own sentence gets no second stop before the call to action;
// any other brief gets ". " as before. The brief itself is never changed.
TEST(DraftCopy, ScriptAddsAStopOnlyAfterABriefWithoutOne) {
  struct Row {
    std::string brief;
    std::string between;  // what stands between the brief and "Save this for later."
  };
  const std::vector<Row> rows = {
      {"Trim the intro", ". "},
      {"Trim the intro.", " "},
      {"Make it pop today!", " "},
      {"Can we go faster?", " "},
      {"Keep it short…", " "},
      {"Wait for it...", " "},
      {"ตัดหัวคลิปให้หน่อย", ". "},
      {"จบเรื่องแล้ว๚", " "},
      {"จบบท๛", " "},
      {"剪掉开头。", " "},
      {"最高！", " "},
      {"本当？", " "},
      {"終わり｡", " "},
      {"She said \"wow!\"", " "},
      {"(trim the intro.)", " "},
      {"“Done.”", " "},
      {"「完成。」", " "},
      {"Trim the intro.\n", " "},
      {"He said \"wow\"", ". "},
      {"Version 2.0 launch", ". "},
      {"Trim the intro:", ". "},
      {".", " "},
      {"¿Qué?", " "},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const DraftPlan plan = plan_drafts(rows[i].brief, "", {});
    EXPECT_EQ(plan.platforms[0].script,
              "Start with the reveal.\nShow the main moment for " + rows[i].brief + rows[i].between +
                  "Save this for later.")
        << "row " << i << ": " << rows[i].brief;
    EXPECT_EQ(plan.platforms[0].post, rows[i].brief + " \u2014 Start with the reveal. Save this for later.")
        << "row " << i << ": " << rows[i].brief;
  }
}

}  // namespace
}  // namespace kadrel
