#include "run/draft_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "system/files.h"
#include "media/allocation.h"
#include "parallel/worker_pool.h"
#include "media_support.h"
#include "recording_sink.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::RecordingSink;
using testing::read_file;
using testing::TempDir;
using testing::write_script;

const Platform& X = PLATFORMS[4];
const Platform& INSTAGRAM = PLATFORMS[0];

DraftPlan plan_for_x() {
  DraftPlan plan;
  plan.guide_text = "g";
  plan.platforms[4] = {"See the result in seconds.\nLine two", "Post \u00b7 text", "Short proof", {}};
  return plan;
}

TEST(DraftText, FillsTheTemplate) {
  const PlatformCopy copy{"the script", "the post", "the edit", {}};
  EXPECT_EQ(draft_text(X, copy, "- Import [import](https://a)\n  [Illustrated step](../Guide/import.png)\n"),
            "X \u00b7 1280 x 720 \u00b7 Template preview\n\nSCRIPT\nthe script\n\nPOST\nthe post\n\n"
            "EDIT NOTES\nthe edit\n\n- Import [import](https://a)\n  [Illustrated step](../Guide/import.png)\n");
  EXPECT_TRUE(draft_text(INSTAGRAM, copy, "").starts_with("Instagram \u00b7 1080 x 1920 \u00b7 Template preview\n\nSCRIPT\n"));
}

TEST(CaptureRenderedFile, KeepsTheStatusOfANonEmptyRegularFile) {
  TempDir temp;
  const auto folder = *canonical_path(temp.path());
  ASSERT_TRUE(write_file(folder / "X.mp4", "not empty"));
  const auto captured = capture_rendered_file(folder / "X.mp4");
  ASSERT_TRUE(captured) << captured.error();
  EXPECT_EQ(captured->path, folder / "X.mp4");
  EXPECT_EQ(captured->status, *status_no_follow(folder / "X.mp4"));
}

TEST(CaptureRenderedFile, RefusesWhatIsNotANewRenderedFile) {
  TempDir temp;
  const auto folder = *canonical_path(temp.path());
  ASSERT_TRUE(write_file(folder / "real.mp4", "not empty"));
  std::filesystem::create_directory(folder / "real");
  std::filesystem::create_directory_symlink(folder / "real", folder / "linked");
  ASSERT_TRUE(write_file(folder / "real" / "X.mp4", "not empty"));

  struct Row {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::filesystem::path path;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"empty file", [](const auto& p) { ASSERT_TRUE(write_file(p, "")); }, folder / "empty.mp4",
       EXPECTED_RENDERED_MP4},
      {"directory", [](const auto& p) { std::filesystem::create_directory(p); }, folder / "dir.mp4",
       EXPECTED_RENDERED_MP4},
      {"symbolic link to a good file",
       [&](const auto& p) { std::filesystem::create_symlink(folder / "real.mp4", p); }, folder / "link.mp4",
       EXPECTED_RENDERED_MP4},
      {"reached through a linked folder", [](const auto&) {}, folder / "linked" / "X.mp4", EXPECTED_RENDERED_MP4},
      {"missing", [](const auto&) {}, folder / "missing.mp4", "No such file or directory (os error 2)"},
  };
  for (const Row& row : rows) {
    row.make(row.path);
    const auto captured = capture_rendered_file(row.path);
    ASSERT_FALSE(captured) << row.name;
    EXPECT_EQ(captured.error(), row.error) << row.name;
  }
}

// A fresh run folder per test; the reference and two small clips, measured by
// hand, are the suite's shared media. The clip a.mp4 has a sound track, so the
// draft mixes real and generated audio.
class PlatformJob : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto folder = *canonical_path(testing::shared_media("draft_job"));
    reference = {folder / "reference.mp4", {0.0, 1.0, 2.0}, 2.0, false};
    footage = {{folder / "a.mp4", {0.0, 1.5, 3.0}, 3.0, true}, {folder / "b.mov", {0.0, 2.0}, 2.0, false}};
    pool = allocate_shots(footage, 2);
  }
  void SetUp() override {
    run_folder = *canonical_path(temp.path()) / "Kadrel-1";
    std::filesystem::create_directory(run_folder);
    plan = plan_for_x();
  }

  DraftJobContext context(const ToolRunner& tools) {
    return DraftJobContext{sink, run_folder, plan, reference, pool, guide, footage, tools};
  }

  static inline MediaInfo reference;
  static inline std::vector<MediaInfo> footage;
  static inline std::vector<Shot> pool;

  TempDir temp;
  std::filesystem::path run_folder;
  DraftPlan plan;
  std::string guide = "- Import [import](https://a)\n  [Illustrated step](../Guide/import.png)\n";
  RecordingSink sink;
};

TEST_F(PlatformJob, RendersVerifiesAndCapturesTheDraft) {
  const ToolRunner tools = testing::real_tools();
  const auto rendered = run_platform_job(context(tools), X);
  ASSERT_TRUE(rendered) << rendered.error();

  EXPECT_EQ(sink.messages(), std::vector<std::string>{"X"});
  EXPECT_EQ(rendered->path, run_folder / "X" / "X.mp4");
  const auto now = status_no_follow(rendered->path);
  ASSERT_TRUE(now);
  EXPECT_EQ(rendered->status, *now);
  EXPECT_TRUE(rendered->status.is_regular());
  EXPECT_GT(rendered->status.size, 0u);

  const std::string draft = read_file(run_folder / "X" / "Draft.txt");
  EXPECT_EQ(draft, "X \u00b7 1280 x 720 \u00b7 Template preview\n\nSCRIPT\nSee the result in seconds.\nLine two\n\n"
                   "POST\nPost \u00b7 text\n\nEDIT NOTES\nShort proof\nSound levelled to \u221214 LUFS\n\n" +
                       guide);
  EXPECT_NE(draft.find("](../Guide/import.png)"), std::string::npos) << draft;
  EXPECT_TRUE(std::filesystem::exists(run_folder / "X" / "cuts.tsv"));
}

// Only a draft with sound says it was levelled: one of silent footage has none.
TEST_F(PlatformJob, SilentFootageIsNotSaidToBeLevelled) {
  const std::vector<MediaInfo> silent{footage[1]};
  const std::vector<Shot> silent_pool = allocate_shots(silent, 2);
  const ToolRunner tools = testing::real_tools();
  DraftJobContext silent_context{sink, run_folder, plan, reference, silent_pool, guide, silent, tools};
  const auto rendered = run_platform_job(silent_context, X);
  ASSERT_TRUE(rendered) << rendered.error();
  const std::string draft = read_file(run_folder / "X" / "Draft.txt");
  EXPECT_NE(draft.find("EDIT NOTES\nShort proof\n\n"), std::string::npos) << draft;
  EXPECT_EQ(draft.find(SOUND_LEVELLED_NOTE), std::string::npos) << draft;
}

TEST_F(PlatformJob, AFailedEncodeLeavesDraftText) {
  TempDir fake;
  write_script(fake.path(), "ffmpeg", "echo 'encoder exploded' >&2\nexit 1\n");
  const ToolRunner tools({fake.path()});
  const auto rendered = run_platform_job(context(tools), X);
  ASSERT_FALSE(rendered);
  EXPECT_NE(rendered.error().find("failed: encoder exploded"), std::string::npos) << rendered.error();
  EXPECT_TRUE(read_file(run_folder / "X" / "Draft.txt").starts_with("X \u00b7 1280 x 720"));
  EXPECT_FALSE(std::filesystem::exists(run_folder / "X" / "X.mp4"));
}

TEST_F(PlatformJob, AnExistingPlatformFolderEndsTheJob) {
  std::filesystem::create_directory(run_folder / "X");
  const ToolRunner tools = testing::real_tools();
  const auto rendered = run_platform_job(context(tools), X);
  ASSERT_FALSE(rendered);
  EXPECT_EQ(rendered.error(), "File exists (os error 17)");
  EXPECT_EQ(sink.messages(), std::vector<std::string>{"X"});
}

}  // namespace
}  // namespace kadrel
