#include "run/run_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "guide/guide_ranking.h"
#include "test_support.h"

namespace kadrel {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::TempDir;

const MediaInfo REFERENCE{"/media/reference.mp4", {0.0, 5.0, 10.0}, 10.0, true};

constexpr std::string_view CAPCUT_GUIDE =
    "- Import the clips [import](https://example.com/import)\n"
    "  [Illustrated step](Guide/import.png)\n";
constexpr std::string_view PREMIERE_GUIDE = "- Import media [import](https://example.com/premiere)\n";
constexpr std::string_view SHOTCUT_GUIDE =
    "- Open the project [open](https://shotcut.org/tutorials/)\n"
    "  [Illustrated step](Guide/shotcut-open.jpg)\n";

TEST(ProjectSummary, ListsPacingSourcesAndTheThreeGuidesInOrder) {
  const std::vector<MediaInfo> footage{{"/media/clip one.mov", {0.0, 2.0}, 2.0, false}};
  const std::string expected =
      "# Make it quick\n"
      "\n"
      "10.00s reference \u00b7 1 cuts \u00b7 6.0 cuts/min\n"
      "Shot length in seconds \u00b7 mean 5.00, median 5.00, range 5.00\u20135.00\n"
      "Opening shot 5.00s \u00b7 closing shot 5.00s\n"
      "\n"
      "Selected reference times (s) \u00b7 [2.5, 7.5]\n"
      "\n"
      "Reference boundaries in seconds\n"
      "[0.0, 5.0, 10.0]\n"
      "\n"
      "## Local sources\n"
      "1. /media/clip one.mov\n"
      "\n"
      "## CapCut\n"
      "- Import the clips [import](https://example.com/import)\n"
      "  [Illustrated step](Guide/import.png)\n"
      "\n"
      "## Premiere Pro\n"
      "- Import media [import](https://example.com/premiere)\n"
      "\n"
      "## Shotcut\n"
      "- Open the project [open](https://shotcut.org/tutorials/)\n"
      "  [Illustrated step](Guide/shotcut-open.jpg)\n";
  EXPECT_EQ(project_summary_text("Make it quick", REFERENCE, footage, CAPCUT_GUIDE, PREMIERE_GUIDE, SHOTCUT_GUIDE),
            expected);
}

TEST(ProjectSummary, PremiereHeadingFollowsTheCapCutTextAfterOneLineFeed) {
  const std::vector<MediaInfo> footage{{"/media/a.mov", {0.0, 2.0}, 2.0, true}};
  const std::string text =
      project_summary_text("b", REFERENCE, footage, "- Import [import](https://a)", "- P", "- S\n");
  EXPECT_TRUE(text.ends_with("\n\n## CapCut\n- Import [import](https://a)\n## Premiere Pro\n- P\n## Shotcut\n- S\n"))
      << text;
}

TEST(ProjectSummary, KeepsTheBriefAsGivenAndNumbersEveryClip) {
  const std::vector<MediaInfo> footage{
      {"/media/a.mov", {0.0, 2.0}, 2.0, true},
      {"/media/b\xff.mp4", {0.0, 3.0}, 3.0, true},
      {"/media/c.m4v", {0.0, 4.0}, 4.0, true},
  };
  const std::string text =
      project_summary_text("  Two\nlines  ", REFERENCE, footage, CAPCUT_GUIDE, PREMIERE_GUIDE, SHOTCUT_GUIDE);
  EXPECT_TRUE(text.starts_with("#   Two\nlines  \n\n10.00s reference")) << text;
  EXPECT_NE(text.find("## Local sources\n1. /media/a.mov\n2. /media/b\uFFFD.mp4\n3. /media/c.m4v\n\n## CapCut\n"),
            std::string::npos)
      << text;
}

TEST(ProjectSummary, FileHoldsThePremiereAndShotcutGuidesOfTheBrief) {
  TempDir run;
  const std::vector<MediaInfo> footage{{"/media/a.mov", {0.0, 2.0}, 2.0, true}};
  const std::string brief = "Add captions and trim the intro";
  ASSERT_TRUE(write_project_summary(run.path(), brief, REFERENCE, footage, CAPCUT_GUIDE));
  const std::string premiere = premiere_guide(brief);
  ASSERT_FALSE(premiere.empty());
  const std::string shotcut = rank_shotcut_guide(brief).guide_text;
  EXPECT_NE(shotcut.find("[Illustrated step](Guide/shotcut-trim.mp4)"), std::string::npos);
  const std::string text = read_file(run / "Project.md");
  EXPECT_EQ(text, project_summary_text(brief, REFERENCE, footage, CAPCUT_GUIDE, premiere, shotcut));
  EXPECT_TRUE(text.ends_with("\n## Shotcut\n" + shotcut)) << text;
}

TEST(RunRecords, GuideAndReadyFilesHoldTheirExactBytes) {
  TempDir run;
  ASSERT_TRUE(write_guide_file(run.path(), {}));
  EXPECT_EQ(read_file(run / "Guide.json"), "[]");

  ASSERT_TRUE(write_ready_marker(run.path()));
  const std::string ready = read_file(run / "Ready.txt");
  EXPECT_EQ(ready.size(), 64u);
  EXPECT_EQ(ready, "Five drafts rendered. Review before posting. No files published.");
}

TEST(RunRecords, RewritingAFileTruncatesIt) {
  TempDir run;
  const std::vector<GuideStepCard> steps = {
      {"import", "Import the clips.", "https://example.com/import", "Guide/import.jpg", "Choose Import.",
       {"diagram"}, {"sequence"}}};
  const EditorSteps guides[] = {{CAPCUT_EDITOR, steps}};
  ASSERT_TRUE(write_guide_file(run.path(), guides));
  EXPECT_EQ(read_file(run / "Guide.json"),
            "[\n  {\n    \"editor\": \"capcut\",\n    \"evidence\": [\n      \"diagram\"\n    ],\n    \"id\": \"import\",\n"
            "    \"instruction\": \"Import the clips.\",\n    \"media\": \"Guide/import.jpg\",\n"
            "    \"related\": [\n      \"sequence\"\n    ],\n    \"source\": \"https://example.com/import\",\n"
            "    \"tip\": \"Choose Import.\"\n  }\n]");
  ASSERT_TRUE(write_guide_file(run.path(), {}));
  EXPECT_EQ(read_file(run / "Guide.json"), "[]");
}

TEST(RunRecords, WritesFailWithTheSystemText) {
  TempDir parent;
  const auto missing = parent / "gone";
  const std::vector<MediaInfo> footage{{"/media/a.mov", {0.0, 2.0}, 2.0, true}};
  const std::expected<void, std::string> results[] = {
      write_project_summary(missing, "brief", REFERENCE, footage, CAPCUT_GUIDE),
      write_guide_file(missing, {}),
      write_timing_file(missing, nlohmann::json::object()),
      write_ready_marker(missing),
  };
  for (std::size_t row = 0; row < std::size(results); ++row) {
    ASSERT_FALSE(results[row]) << "row " << row;
    EXPECT_EQ(results[row].error(), "No such file or directory (os error 2)") << "row " << row;
  }
}

TEST(Timing, ListsTheFourMembersInOrderWithPlanningNull) {
  const auto now = std::chrono::steady_clock::now();
  ::testing::internal::CaptureStderr();
  const nlohmann::json timing = assemble_timing(now - 1500ms, 42, now - 300ms, DraftPlan{});
  const std::string printed = ::testing::internal::GetCapturedStderr();

  const std::uint64_t render_ms = timing.at("render_ms").get<std::uint64_t>();
  const std::uint64_t total_ms = timing.at("total_ms").get<std::uint64_t>();
  EXPECT_GE(render_ms, 300u);
  EXPECT_GE(total_ms, 1500u);
  EXPECT_GE(total_ms - render_ms, 1200u);
  EXPECT_EQ(printed, "Elapsed " + std::to_string(total_ms) + " ms\n");

  TempDir run;
  ASSERT_TRUE(write_timing_file(run.path(), timing));
  EXPECT_EQ(read_file(run / "Timing.json"), "{\n  \"planning\": null,\n  \"render_ms\": " + std::to_string(render_ms) +
                                                ",\n  \"scan_ms\": 42,\n  \"total_ms\": " + std::to_string(total_ms) +
                                                "\n}");
}

TEST(Timing, CopiesThePlanMetricsUnchanged) {
  const auto now = std::chrono::steady_clock::now();
  DraftPlan plan;
  plan.planning_metrics = nlohmann::json::parse(R"({"b":[1,2.5],"a":"x"})");
  ::testing::internal::CaptureStderr();
  const nlohmann::json timing = assemble_timing(now, 0, now, plan);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(timing.at("planning"), plan.planning_metrics);
  EXPECT_EQ(timing.size(), 4u);
}

}  // namespace
}  // namespace kadrel
