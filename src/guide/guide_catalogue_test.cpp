#include "guide/guide_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"

namespace kadrel {
namespace {

std::vector<std::string> ids_of(const std::vector<GuideStep>& rows) {
  std::vector<std::string> ids;
  for (const GuideStep& row : rows) ids.emplace_back(row.id);
  return ids;
}

TEST(GuideCatalogue, BuiltInTableIsTheAssetByteForByte) {
  EXPECT_EQ(std::string(GUIDE_TABLE),
            testing::read_file(testing::source_dir() / "assets/guide/guide_table.tsv"));
  EXPECT_EQ(std::count(GUIDE_TABLE.begin(), GUIDE_TABLE.end(), '\n'), 34);
  EXPECT_TRUE(GUIDE_TABLE.ends_with('\n'));
  EXPECT_EQ(GUIDE_TABLE.find('\r'), std::string_view::npos);
}

TEST(GuideCatalogue, LoadsEachEditorsRowsInCatalogueOrder) {
  struct Case {
    std::string_view editor;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases = {
      {"capcut",
       {"import", "sequence", "trim", "split", "cut", "transition", "frame", "crop", "audio", "text",
        "srt", "caption", "proofread", "review", "export"}},
      {"premiere", {"import", "sequence", "caption", "export"}},
      {"shotcut",
       {"open", "sequence", "trim", "split", "cut", "transition", "frame", "crop", "audio", "text",
        "srt", "caption", "proofread", "review", "export"}},
      {"CapCut", {}},
      {"Shotcut", {}},
      {"", {}},
      {"avid", {}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(ids_of(load_guide_steps(cases[i].editor)), cases[i].ids) << "row " << i;
}

TEST(GuideCatalogue, RowsAreCompleteAndLinkOnlyWithinTheirEditor) {
  struct Case {
    std::string_view editor;
    std::string_view host;
  };
  for (const Case& c : {Case{"capcut", "https://www.capcut.com/"},
                        Case{"premiere", "https://helpx.adobe.com/premiere-pro/"},
                        Case{"shotcut", "https://shotcut.org/"}}) {
    const std::vector<GuideStep> rows = load_guide_steps(c.editor);
    const std::vector<std::string> ids = ids_of(rows);
    for (const GuideStep& row : rows) {
      SCOPED_TRACE(std::string(c.editor) + " " + std::string(row.id));
      EXPECT_EQ(row.editor, c.editor);
      EXPECT_FALSE(row.keywords.empty());
      EXPECT_FALSE(row.instruction.empty());
      EXPECT_TRUE(row.source.starts_with(c.host)) << row.source;
      if (row.next == "-") continue;
      std::string_view next = row.next;
      while (!next.empty()) {
        const std::string_view id = next.substr(0, next.find(','));
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
        next.remove_prefix(std::min(next.size(), id.size() + 1));
      }
    }
  }
}

TEST(GuideCatalogue, FieldsOfOneRow) {
  const std::vector<GuideStep> rows = load_guide_steps("capcut");
  const GuideStep& cut = rows[4];
  EXPECT_EQ(cut.id, "cut");
  EXPECT_EQ(cut.keywords, "cut remove delete ตัด ลบช่วง เอาออก");
  EXPECT_EQ(cut.next, "split");
  EXPECT_EQ(cut.source, "https://www.capcut.com/features/how-to-split-a-video-capcut-workflow");
  EXPECT_TRUE(cut.instruction.starts_with("To remove a middle section, use Split"));
  EXPECT_TRUE(cut.instruction.ends_with("check the audio and picture."));
}

// Shotcut's steps speak of Shotcut on Linux: none names CapCut, a Mac or its keys,
// and each links a page of Shotcut's own site.
TEST(GuideCatalogue, ShotcutRowsNameNoMacThingAndLinkShotcutsSite) {
  for (const GuideStep& row : load_guide_steps("shotcut")) {
    SCOPED_TRACE(std::string(row.id));
    for (std::string_view mac_word : {"Mac", "macOS", "\u2318", "CapCut", "Cmd", "Finder", "Option"})
      EXPECT_EQ(row.instruction.find(mac_word), std::string_view::npos) << mac_word;
    EXPECT_TRUE(row.source.starts_with("https://shotcut.org/")) << row.source;
    EXPECT_TRUE(row.source.ends_with("/")) << row.source;
  }
  const std::vector<GuideStep> rows = load_guide_steps("shotcut");
  EXPECT_NE(rows.front().instruction.find("File \u203a Open File"), std::string_view::npos);
  EXPECT_NE(rows.front().instruction.find(".mlt"), std::string_view::npos);
  EXPECT_NE(rows.back().instruction.find("H.264 High Profile"), std::string_view::npos);
}

}  // namespace
}  // namespace kadrel
