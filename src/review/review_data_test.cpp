#include "review/review_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "system/files.h"
#include "common/json_text.h"
#include "test_support.h"
#include "media_support.h"

namespace kadrel {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr std::string_view DATA_OPEN = "<script id=\"data\" type=\"application/json\">";
constexpr std::string_view SCRIPT_CLOSE = "</script>";
constexpr std::string_view PLATFORM_NAMES[] = {"Instagram", "TikTok", "Facebook", "YouTube", "X"};
constexpr std::string_view ONE_ROW = "timeline_s\tinput_id\tin_s\tduration_s\n0.000000\t1\t0.500\t2.500000\n";

void write_cuts(const fs::path& run, std::string_view platform, std::string_view table) {
  fs::create_directories(run / platform);
  ASSERT_TRUE(write_file(run / platform / "cuts.tsv", table));
}

/// A run folder whose five platforms each have one clip.
void write_all_cuts(const fs::path& run) {
  for (std::string_view name : PLATFORM_NAMES) write_cuts(run, name, ONE_ROW);
}

MediaInfo reference_of(std::vector<double> boundaries) {
  return testing::media_with_cuts("/footage/reference.mp4", std::move(boundaries));
}

DraftPlan plan_with_texts() {
  DraftPlan plan;
  for (std::size_t i = 0; i < PLATFORMS.size(); ++i) {
    const std::string name(PLATFORMS[i].name);
    plan.platforms[i] = {"Script " + name, "Post " + name, "Edit " + name, {}};
  }
  return plan;
}

/// The embedded data element's text.
std::string data_text(const std::string& page) {
  const auto start = page.find(DATA_OPEN);
  if (start == std::string::npos) return "";
  const auto begin = start + DATA_OPEN.size();
  return page.substr(begin, page.find(SCRIPT_CLOSE, begin) - begin);
}

json page_data(const std::string& page) {
  auto parsed = json_parse(data_text(page));
  EXPECT_TRUE(parsed) << parsed.error();
  return parsed ? *parsed : json();
}

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ReviewTemplate, HoldsThePolicyAndOnePlaceholderAsTheDataElement) {
  const std::string_view page = review_template();
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\" id=\"desktop\">"));
  EXPECT_EQ(count_of(page,
                     "content=\"default-src 'none'; media-src 'self' file:; img-src 'self' file:; "
                     "script-src 'unsafe-inline'; style-src 'unsafe-inline'; base-uri 'none'; "
                     "form-action 'none'\""),
            1u);
  EXPECT_EQ(count_of(page, REVIEW_DATA_PLACEHOLDER), 1u);
  EXPECT_EQ(count_of(page, std::string(DATA_OPEN) + std::string(REVIEW_DATA_PLACEHOLDER) + "</script>"), 1u);
  EXPECT_EQ(count_of(page, "<title>Kadrel | Edit review</title>"), 1u);
}

TEST(WriteReview, WholeDataOfASmallRun) {
  testing::TempDir run;
  write_all_cuts(run.path());
  write_cuts(run.path(), "X",
             "timeline_s\tinput_id\tin_s\tduration_s\n0.000000\t1\t9.036\t2.533333\n"
             "2.533333\t12\t1.036\t2.500000\n");
  DraftPlan plan = plan_with_texts();
  plan.platforms[1] = {};
  plan.platforms[2].post = "";
  plan.guide_steps = {{"import", "Import", "https://x/import", "Guide/import.jpg", "", {"diagram"}, {"sequence"}}};

  auto page = write_review(run.path(), "Morning coffee", reference_of({0.0, 4.0, 10.0}), plan, true, {}, System::Linux);
  ASSERT_TRUE(page) << page.error();

  const std::string one_cut = R"([{"caption":"","duration":2.5,"inpoint":0.5,"source":1,"start":0.0}])";
  // Members in byte order: captioned, cuts, edit, height, name, post, script, subtitles, width.
  const auto full = [&](std::string_view name, std::string_view height, std::string_view width,
                        std::string_view edit, std::string_view post, std::string_view script,
                        const std::string& cuts) {
    return R"({"captioned":false,"cuts":)" + cuts + R"(,"edit":)" + std::string(edit) + R"(,"height":)" +
           std::string(height) + R"(,"name":")" + std::string(name) + R"(","post":)" + std::string(post) +
           R"(,"script":)" + std::string(script) + R"(,"subtitles":false,"width":)" + std::string(width) + "}";
  };
  const std::string expected =
      R"({"channels":[)" +
      full("Instagram", "1920", "1080", R"("Edit Instagram")", R"("Post Instagram")", R"("Script Instagram")",
           one_cut) +
      "," + full("TikTok", "1920", "1080", R"("")", R"("")", R"("")", one_cut) + "," +
      full("Facebook", "1350", "1080", R"("Edit Facebook")", R"("")", R"("Script Facebook")", one_cut) + "," +
      full("YouTube", "1080", "1920", R"("Edit YouTube")", R"("Post YouTube")", R"("Script YouTube")", one_cut) +
      "," +
      full("X", "720", "1280", R"("Edit X")", R"("Post X")", R"("Script X")",
           R"([{"caption":"","duration":2.533333,"inpoint":9.036,"source":1,"start":0.0},)"
           R"({"caption":"","duration":2.5,"inpoint":1.036,"source":12,"start":2.533333}])") +
      R"(],"guide_order":["shotcut","capcut"],"memory_used":true,"reference":{"cuts":[0.0,4.0,10.0],"duration":10.0},)"
      R"("shotcut_steps":[],"steps":[{"evidence":["diagram"],"id":"import","instruction":"Import","media":"Guide/import.jpg",)"
      R"("related":["sequence"],"source":"https://x/import","tip":""}],"title":"Morning coffee"})";
  EXPECT_EQ(data_text(*page), expected);
  EXPECT_EQ(testing::read_file(run / "Review.html"), *page);
}

// Shotcut's steps go beside CapCut's, and the guide of the system's own editor
// comes first: Shotcut's on Linux, CapCut's on macOS.
TEST(WriteReview, BothGuidesInTheOrderOfTheSystem) {
  testing::TempDir run;
  write_all_cuts(run.path());
  DraftPlan plan = plan_with_texts();
  plan.guide_steps.resize(1);
  plan.guide_steps[0].id = "import";
  std::vector<GuideStepCard> shotcut(1);
  shotcut[0].id = "open";
  shotcut[0].media = "Guide/shotcut-open.jpg";
  const std::string both_guides = R"("shotcut_steps":)" + json_compact(guide_steps_json(shotcut)) + R"(,"steps":)" +
                                  json_compact(guide_steps_json(plan.guide_steps));
  struct Row {
    System system;
    const char* order;
  };
  for (const Row& row : {Row{System::Linux, R"("guide_order":["shotcut","capcut"])"},
                         Row{System::Mac, R"("guide_order":["capcut","shotcut"])"}}) {
    auto page = write_review(run.path(), "b", reference_of({0.0, 3.0}), plan, false, shotcut, row.system);
    ASSERT_TRUE(page) << page.error();
    const std::string data = data_text(*page);
    EXPECT_NE(data.find(row.order), std::string::npos) << data;
    EXPECT_NE(data.find(both_guides), std::string::npos) << data;
  }
}

TEST(WriteReview, NormalRunHasFivePlainChannels) {
  testing::TempDir run;
  write_all_cuts(run.path());
  auto page = write_review(run.path(), "brief", reference_of({0.0, 3.0}), plan_with_texts(), false);
  ASSERT_TRUE(page) << page.error();
  const json data = page_data(*page);
  ASSERT_EQ(data["channels"].size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const json& channel = data["channels"][i];
    EXPECT_EQ(channel["name"], PLATFORM_NAMES[i]);
    EXPECT_EQ(channel["captioned"], false);
    EXPECT_EQ(channel["subtitles"], false);
    EXPECT_TRUE(channel["width"].is_number_unsigned());
    for (const json& cut : channel["cuts"]) EXPECT_EQ(cut["caption"], "");
  }
  EXPECT_EQ(data["memory_used"], false);
  EXPECT_EQ(data["steps"], json::array());
  // A reference without detected cuts is one shot from 0 to its end.
  EXPECT_NE(page->find(R"("reference":{"cuts":[0.0,3.0],"duration":3.0})"), std::string::npos);
}

TEST(WriteReview, BriefIsEmbeddedAsJsonThatNoMarkupCanEnd) {
  struct Row {
    std::string brief;
    std::string embedded;  // the "title" member as it stands in the page
  };
  const Row rows[] = {
      {"</script><script>window.pwned=1</script>",
       R"("title":"\u003c/script>\u003cscript>window.pwned=1\u003c/script>")"},
      {"<!-- a -->", R"("title":"\u003c!-- a -->")"},
      {"He said \"cut\"\\ here\nthen\tthere", R"("title":"He said \"cut\"\\ here\nthen\tthere")"},
      {"กาแฟยามเช้า / morning", R"("title":"กาแฟยามเช้า / morning")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.brief);
    testing::TempDir run;
    write_all_cuts(run.path());
    DraftPlan plan = plan_with_texts();
    plan.platforms[4].post = row.brief;
    auto page = write_review(run.path(), row.brief, reference_of({0.0, 3.0}), plan, false);
    ASSERT_TRUE(page) << page.error();
    const std::string data = data_text(*page);
    EXPECT_NE(data.find(row.embedded), std::string::npos) << data;
    EXPECT_EQ(data.find('<'), std::string::npos);
    EXPECT_EQ(count_of(*page, SCRIPT_CLOSE), count_of(review_template(), SCRIPT_CLOSE));
    const json parsed = page_data(*page);
    EXPECT_EQ(parsed["title"], row.brief);
    EXPECT_EQ(parsed["channels"][4]["post"], row.brief);
  }
}

TEST(WriteReview, CaptionsAreTrimmedAndCutsPastThemHaveNone) {
  testing::TempDir run;
  write_all_cuts(run.path());
  write_cuts(run.path(), "TikTok",
             "timeline_s\tinput_id\tin_s\tduration_s\n0.000000\t1\t0.000\t1.000000\n"
             "1.000000\t1\t1.000\t1.000000\n2.000000\t1\t2.000\t1.000000\n3.000000\t1\t3.000\t1.000000\n");
  DraftPlan plan = plan_with_texts();
  plan.platforms[1].captions = {" \u3000 Look \n", "", "\u00a0เริ่ม\u2029"};
  auto page = write_review(run.path(), "b", reference_of({0.0, 3.0}), plan, false);
  ASSERT_TRUE(page) << page.error();
  const json cuts = page_data(*page)["channels"][1]["cuts"];
  ASSERT_EQ(cuts.size(), 4u);
  EXPECT_EQ(cuts[0]["caption"], "Look");
  EXPECT_EQ(cuts[1]["caption"], "");
  EXPECT_EQ(cuts[2]["caption"], "เริ่ม");
  EXPECT_EQ(cuts[3]["caption"], "");
}

TEST(WriteReview, OnlyARegularFileCountsAsCaptionedOrSubtitles) {
  struct Row {
    const char* what;
    void (*make)(const fs::path& entry);
    bool present;
  };
  const Row rows[] = {
      {"regular file", [](const fs::path& entry) { ASSERT_TRUE(write_file(entry, "x")); }, true},
      {"link to a regular file",
       [](const fs::path& entry) {
         ASSERT_TRUE(write_file(entry.parent_path() / "real", "x"));
         fs::create_symlink("real", entry);
       },
       false},
      {"folder", [](const fs::path& entry) { fs::create_directory(entry); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testing::TempDir run;
    write_all_cuts(run.path());
    row.make(run / "Facebook" / "Captioned.mp4");
    row.make(run / "X" / "Overlay.srt");
    auto page = write_review(run.path(), "b", reference_of({0.0, 3.0}), plan_with_texts(), false);
    ASSERT_TRUE(page) << page.error();
    const json channels = page_data(*page)["channels"];
    EXPECT_EQ(channels[2]["captioned"], row.present);
    EXPECT_EQ(channels[2]["subtitles"], false);
    EXPECT_EQ(channels[4]["subtitles"], row.present);
    EXPECT_EQ(channels[4]["captioned"], false);
  }
}

TEST(WriteReview, ACutListThatFailsStopsBeforeAnyPageIsWritten) {
  struct Row {
    const char* platform;
    std::string_view table;  // empty: no cuts.tsv at all
    std::string message;
  };
  const Row rows[] = {
      {"Instagram", "timeline_s\tinput_id\tin_s\tduration_s\n", "No clips in cuts.tsv"},
      {"X", "timeline_s\tinput_id\tin_s\tduration_s\n0.000000\t0\t0.000\t1.000000\n", "Invalid clip in cuts.tsv"},
      {"TikTok", "", "No such file or directory (os error 2)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.platform);
    testing::TempDir run;
    write_all_cuts(run.path());
    if (row.table.empty())
      fs::remove(run / row.platform / "cuts.tsv");
    else
      write_cuts(run.path(), row.platform, row.table);
    auto page = write_review(run.path(), "b", reference_of({0.0, 3.0}), plan_with_texts(), false);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), row.message);
    EXPECT_FALSE(fs::exists(run / "Review.html"));
  }
}

TEST(WriteReview, ReplacesAnOlderPageAndReportsWriteErrors) {
  testing::TempDir run;
  write_all_cuts(run.path());
  ASSERT_TRUE(write_file(run / "Review.html", std::string(200000, 'x')));
  auto page = write_review(run.path(), "b", reference_of({0.0, 3.0}), plan_with_texts(), false);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(testing::read_file(run / "Review.html"), *page);

  fs::remove(run / "Review.html");
  fs::create_directory(run / "Review.html");
  auto refused = write_review(run.path(), "b", reference_of({0.0, 3.0}), plan_with_texts(), false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace kadrel
