#include "guide/guide_media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "guide/guide_catalogue.h"
#include "guide/guide_ranking.h"
#include "test_support.h"

namespace kadrel {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GuideMedia, EveryCapcutStepHasItsBuiltInLesson) {
  const std::vector<std::string_view> videos = {"trim", "split", "transition", "crop"};
  for (const GuideStep& row : load_guide_steps("capcut")) {
    SCOPED_TRACE(std::string(row.id));
    const LessonMedia* lesson = lesson_for(row.id);
    ASSERT_NE(lesson, nullptr);
    const bool video = std::find(videos.begin(), videos.end(), row.id) != videos.end();
    EXPECT_EQ(lesson->file_name, std::string(row.id) + (video ? ".mp4" : ".jpg"));
    EXPECT_EQ(lesson->evidence.size(), video ? 3u : 1u);
    const std::string asset = testing::read_file(testing::source_dir() / "assets/guide" / lesson->file_name);
    EXPECT_TRUE(lesson->bytes == asset) << lesson->bytes.size() << " bytes built in, " << asset.size() << " in the asset";
    if (video)
      EXPECT_EQ(lesson->bytes.substr(4, 4), "ftyp");
    else
      EXPECT_TRUE(lesson->bytes.starts_with("\xff\xd8\xff"));
    const auto lines = std::count(lesson->caption.begin(), lesson->caption.end(), '\n');
    EXPECT_TRUE(lines == 2 || lines == 3) << lesson->caption;
    EXPECT_TRUE(lesson->caption.ends_with('\n'));
  }
  EXPECT_EQ(lesson_for("trim")->evidence[1], "2.25s");
  EXPECT_EQ(lesson_for("review")->evidence[0], "diagram");
}

TEST(GuideMedia, LessonTableListsEveryStepOfEachEditorOnceInCatalogueOrder) {
  const std::string table = testing::read_file(testing::source_dir() / "assets/guide/lessons.tsv");
  std::map<std::string, std::vector<std::string>> ids;
  std::size_t start = 0;
  for (std::size_t feed; (feed = table.find('\n', start)) != std::string::npos; start = feed + 1) {
    const std::string line = table.substr(start, feed - start);
    if (line.starts_with('#')) continue;
    // editor, id, file, kind, title, then two or three caption lines
    const auto fields = std::count(line.begin(), line.end(), '\t') + 1;
    EXPECT_TRUE(fields == 7 || fields == 8) << line;
    const std::size_t tab = line.find('\t');
    ids[line.substr(0, tab)].push_back(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
  }
  EXPECT_EQ(start, table.size()) << "the table ends with a line feed";
  EXPECT_EQ(ids.size(), 2u) << "CapCut's lessons and Shotcut's";
  for (std::string_view editor : {"capcut", "shotcut"}) {
    std::vector<std::string> catalogue;
    for (const GuideStep& row : load_guide_steps(editor)) catalogue.emplace_back(row.id);
    EXPECT_EQ(ids[std::string(editor)], catalogue) << editor;
  }
}

TEST(GuideMedia, EveryShotcutStepHasALessonOfItsOwn) {
  const std::vector<std::string_view> videos = {"trim", "split", "transition", "crop"};
  for (const GuideStep& row : load_guide_steps("shotcut")) {
    SCOPED_TRACE(std::string(row.id));
    const LessonMedia* lesson = lesson_for("shotcut", row.id);
    ASSERT_NE(lesson, nullptr);
    const bool video = std::find(videos.begin(), videos.end(), row.id) != videos.end();
    EXPECT_EQ(lesson->file_name, "shotcut-" + std::string(row.id) + (video ? ".mp4" : ".jpg"));
    EXPECT_EQ(lesson->evidence.size(), video ? 3u : 1u);
    const std::string asset = testing::read_file(testing::source_dir() / "assets/guide" / lesson->file_name);
    EXPECT_TRUE(lesson->bytes == asset) << lesson->bytes.size() << " bytes built in, " << asset.size() << " in the asset";
    EXPECT_GE(lesson->bytes.size(), 44'000u);
    EXPECT_LE(lesson->bytes.size(), 108'000u);
    if (video)
      EXPECT_EQ(lesson->bytes.substr(4, 4), "ftyp");
    else
      EXPECT_TRUE(lesson->bytes.starts_with("\xff\xd8\xff"));
    // Not CapCut's picture of the same step.
    if (const LessonMedia* capcut = lesson_for(row.id)) {
      EXPECT_FALSE(lesson->bytes == capcut->bytes);
    }
    for (std::string_view mac_word : {"Mac", "\u2318", "CapCut", "Cmd"})
      EXPECT_EQ(lesson->caption.find(mac_word), std::string_view::npos) << mac_word;
  }
  EXPECT_EQ(lesson_for("shotcut", "open")->caption,
            "Choose File \u203a Open File\u2026 and open <platform>.mlt.\n"
            "The timeline holds every shot on the original footage.\n"
            "Keep the footage where it was so the clips stay linked.\n");
  EXPECT_EQ(lesson_for("open"), nullptr) << "open is Shotcut's step, not CapCut's";
  EXPECT_EQ(lesson_for("capcut", "trim"), lesson_for("trim"));
  EXPECT_EQ(lesson_for("premiere", "import"), nullptr);
}

TEST(GuideMedia, CaptionsAreTheTableLinesEachEndedByALineFeed) {
  EXPECT_EQ(lesson_for("frame")->caption,
            "Use Ratio to match the draft canvas.\nCheck the start, middle and end for clipped action.\n");
  EXPECT_EQ(lesson_for("export")->caption,
            "Click Export and choose a new name and folder.\n"
            "Match the draft resolution. Use MP4, H.264 and 30 fps.\n"
            "Click Export again and play the saved file.\n");
  EXPECT_EQ(lesson_for("export")->file_name, "export.jpg");
  EXPECT_EQ(lesson_for("crop")->file_name, "crop.mp4");
}

TEST(GuideMedia, OnlyExactCapcutIdsHaveLessons) {
  for (std::string_view id : {"", "Import", "import ", "trim.mp4", "premiere", "-"})
    EXPECT_EQ(lesson_for(id), nullptr) << "'" << id << "'";
}

TEST(GuideMedia, WritesTheLessonsOfAGuideOnce) {
  testing::TempDir run;
  const RankedGuide guide = rank_capcut_guide("Morning coffee routine");
  const EditorSteps guides[] = {{CAPCUT_EDITOR, guide.steps}};
  ASSERT_TRUE(write_guide_media(run.path(), guides).has_value());
  EXPECT_EQ(folder_names(run / "Guide"),
            (std::vector<std::string>{"export.jpg", "frame.jpg", "import.jpg", "review.jpg", "sequence.jpg"}));
  EXPECT_EQ(testing::read_file(run / "Guide/frame.jpg"), std::string(lesson_for("frame")->bytes));

  const auto again = write_guide_media(run.path(), guides);
  ASSERT_FALSE(again.has_value());
  EXPECT_NE(again.error().find("(os error 17)"), std::string::npos) << again.error();
}

TEST(GuideMedia, WritesTheLessonsOfBothGuidesEachByItsEditor) {
  testing::TempDir run;
  const RankedGuide capcut = rank_capcut_guide("Morning coffee routine"), shotcut = rank_shotcut_guide("trim it");
  const EditorSteps guides[] = {{CAPCUT_EDITOR, capcut.steps}, {SHOTCUT_EDITOR, shotcut.steps}};
  ASSERT_TRUE(write_guide_media(run.path(), guides).has_value());
  EXPECT_EQ(folder_names(run / "Guide"),
            (std::vector<std::string>{"export.jpg", "frame.jpg", "import.jpg", "review.jpg", "sequence.jpg",
                                      "shotcut-export.jpg", "shotcut-frame.jpg", "shotcut-open.jpg",
                                      "shotcut-review.jpg", "shotcut-sequence.jpg", "shotcut-trim.mp4"}));
  EXPECT_EQ(testing::read_file(run / "Guide/shotcut-trim.mp4"), std::string(lesson_for("shotcut", "trim")->bytes));
  EXPECT_EQ(testing::read_file(run / "Guide/frame.jpg"), std::string(lesson_for("frame")->bytes));
}

TEST(GuideMedia, StepsWithoutALessonWriteNothing) {
  testing::TempDir run;
  // Only the id and the guide's editor count: a step's media link names no file to write.
  std::vector<GuideStepCard> steps(6);
  steps[0].id = "Import";
  steps[1].id = "trim.mp4";
  steps[2].media = "Guide/trim.mp4";
  steps[3].id = "crop";
  steps[4].id = "premiere";
  steps[5].id = "open";  // Shotcut's first step: CapCut has no lesson of that id
  std::vector<GuideStepCard> trim(1);
  trim[0].id = "trim";
  const EditorSteps guides[] = {{CAPCUT_EDITOR, steps}, {"premiere", trim}};
  ASSERT_TRUE(write_guide_media(run.path(), guides).has_value());
  EXPECT_EQ(folder_names(run / "Guide"), std::vector<std::string>{"crop.mp4"});
}

TEST(GuideMedia, MissingRunFolderFailsWithTheSystemsText) {
  testing::TempDir run;
  const auto written = write_guide_media(run / "gone", {});
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().find("(os error 2)"), std::string::npos) << written.error();
}

}  // namespace
}  // namespace kadrel
