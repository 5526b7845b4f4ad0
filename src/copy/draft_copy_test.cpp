#include "copy/draft_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copy/platforms.h"

namespace kadrel {
namespace {

TEST(DraftCopy, TextsForAPlainBrief) {
  const DraftPlan plan = plan_drafts("Morning coffee routine", "", nlohmann::json::array());
  EXPECT_EQ(plan.at("Instagram").at("script"),
            "Start with the reveal.\nShow the main moment for Morning coffee routine. Save this for later.");
  EXPECT_EQ(plan.at("Instagram").at("post"),
            "Morning coffee routine \u2014 Start with the reveal. Save this for later.");
  EXPECT_EQ(plan.at("Instagram").at("edit"),
            "Reels \u00b7 visual payoff first, then a saveable detail and loop back");
  EXPECT_EQ(plan.at("X").at("post"), "Morning coffee routine \u2014 See the result in seconds. What would you change?");
  EXPECT_EQ(plan.at("X").at("script"),
            "See the result in seconds.\nShow the main moment for Morning coffee routine. What would you change?");
  EXPECT_EQ(plan.at("Facebook").at("script"),
            "Here\u2019s how it started.\nShow the main moment for Morning coffee routine. "
            "Share this with someone who would try it.");
}

TEST(DraftCopy, PlanShape) {
  const nlohmann::json steps = nlohmann::json::array({{{"id", "import"}, {"tip", "ตรวจคำ"}}});
  const DraftPlan plan = plan_drafts("Morning coffee routine", "- Import [import](https://x)\n", steps);
  std::vector<std::string> keys;
  for (const auto& [key, value] : plan.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Facebook", "Instagram", "TikTok", "X", "YouTube", "_guide", "_steps"}));
  EXPECT_FALSE(plan.contains("_metrics"));
  EXPECT_EQ(plan.at("_guide"), "- Import [import](https://x)\n");
  EXPECT_EQ(plan.at("_steps"), steps);
  for (const Platform& platform : PLATFORMS) {
    const nlohmann::json& draft = plan.at(std::string(platform.name));
    SCOPED_TRACE(std::string(platform.name));
    EXPECT_EQ(draft.size(), 4u);
    EXPECT_EQ(draft.at("shots"), nlohmann::json::array());
    EXPECT_EQ(draft.at("edit"), platform.format);
  }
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
    const DraftPlan plan = plan_drafts(briefs[i], "", nlohmann::json::array());
    for (const Platform& platform : PLATFORMS) {
      const nlohmann::json& draft = plan.at(std::string(platform.name));
      EXPECT_EQ(draft.at("script"), std::string(platform.hook) + "\nShow the main moment for " + briefs[i] + ". " +
                                        std::string(platform.call_to_action))
          << "row " << i << " " << platform.name;
      EXPECT_EQ(draft.at("post"), briefs[i] + " \u2014 " + std::string(platform.hook) + " " +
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
    const DraftPlan plan = plan_drafts(rows[i].brief, "", nlohmann::json::array());
    EXPECT_EQ(plan.at("Instagram").at("script"),
              "Start with the reveal.\nShow the main moment for " + rows[i].brief + rows[i].between +
                  "Save this for later.")
        << "row " << i << ": " << rows[i].brief;
    EXPECT_EQ(plan.at("Instagram").at("post"), rows[i].brief + " \u2014 Start with the reveal. Save this for later.")
        << "row " << i << ": " << rows[i].brief;
  }
}

}  // namespace
}  // namespace kadrel
