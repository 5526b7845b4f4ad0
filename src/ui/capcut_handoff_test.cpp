#include "ui/capcut_handoff.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <vector>

#include "common/files.h"
#include "main/draft_job.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_script;

namespace fs = std::filesystem;

const std::string REQUIREMENT =
    "-R=anchor apple generic and identifier \"com.lemon.lvoverseas\" and certificate leaf[subject.OU] = "
    "\"22MMUN2RN5\"";

void set_modified(const fs::path& path, std::int64_t seconds, std::int64_t nanoseconds) {
  const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Five captured drafts in a run folder of their own.
std::vector<RenderedFile> make_drafts(const fs::path& run) {
  fs::create_directories(run);
  std::vector<RenderedFile> files;
  for (const Platform& platform : PLATFORMS) {
    const fs::path folder = run / platform.name;
    fs::create_directory(folder);
    const fs::path mp4 = folder / (std::string(platform.name) + ".mp4");
    EXPECT_TRUE(write_file(mp4, "bytes of " + std::string(platform.name)));
    // A modification time with nanoseconds, so that a change of one nanosecond shows.
    set_modified(mp4, 1'700'000'000, 123'456'789);
    auto captured = capture_rendered_file(mp4);
    EXPECT_TRUE(captured) << captured.error();
    if (captured) files.push_back(*captured);
  }
  return files;
}

// Fake codesign and open that log their arguments, one per line.
class HandOff : public ::testing::Test {
 protected:
  void SetUp() override {
    root = *canonical_path(temp.path());
    run = root / "Kadrel-1";
    app = root / "Applications" / "CapCut.app";
    log = root / "tools.log";
    files = make_drafts(run);
    ASSERT_EQ(files.size(), PLATFORMS.size());
    codesign = fake_tool("codesign", 0);
    open = fake_tool("open", 0);
  }

  fs::path fake_tool(std::string_view name, int status) {
    return write_script(root / "bin", std::string(name) + "-" + std::to_string(status),
                        "printf '%s\\n' " + std::string(name) + " \"$@\" >> '" + log.string() + "'\nexit " +
                            std::to_string(status) + "\n");
  }

  std::vector<std::string> logged() {
    std::vector<std::string> lines;
    std::string text = read_file(log);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }

  std::vector<std::string> codesign_call() { return {"codesign", "-v", REQUIREMENT, app.string()}; }

  std::vector<std::string> open_call(std::span<const RenderedFile> sent) {
    std::vector<std::string> call{"open", "-a", app.string()};
    for (const RenderedFile& file : sent) call.push_back(file.path.string());
    return call;
  }

  HandOffResult hand_off(std::span<const RenderedFile> sent) { return handOffToCapCut(sent, codesign, open, app); }

  TempDir temp;
  fs::path root, run, app, log, codesign, open;
  std::vector<RenderedFile> files;
};

TEST_F(HandOff, UntouchedFilesGoToCapCutInOneCallAfterTheSignatureCheck) {
  EXPECT_EQ(hand_off(files), HandOffResult::Accepted);
  std::vector<std::string> expected = codesign_call();
  for (const std::string& line : open_call(files)) expected.push_back(line);
  EXPECT_EQ(logged(), expected);
}

TEST_F(HandOff, OnePlatformSendsOneFile) {
  const std::span<const RenderedFile> tiktok(&files[1], 1);
  EXPECT_EQ(hand_off(tiktok), HandOffResult::Accepted);
  std::vector<std::string> expected = codesign_call();
  for (const std::string& line : open_call(tiktok)) expected.push_back(line);
  EXPECT_EQ(logged(), expected);
}

TEST_F(HandOff, AChangedOrMovedFileSendsNothing) {
  using Change = std::function<void(const fs::path& row_root, const fs::path& row_run, const fs::path& x)>;
  const std::vector<std::pair<const char*, Change>> rows = {
      {"identical copy with a new inode",
       [](const fs::path& row_root, const fs::path&, const fs::path& x) {
         fs::copy_file(x, row_root / "copy.mp4");
         set_modified(row_root / "copy.mp4", 1'700'000'000, 123'456'789);
         fs::rename(row_root / "copy.mp4", x);
       }},
      {"touched by one nanosecond",
       [](const fs::path&, const fs::path&, const fs::path& x) { set_modified(x, 1'700'000'000, 123'456'790); }},
      {"grown in place with its time put back",
       [](const fs::path&, const fs::path&, const fs::path& x) {
         ASSERT_TRUE(write_file(x, "bytes of X, and more"));
         set_modified(x, 1'700'000'000, 123'456'789);
       }},
      {"run folder moved",
       [](const fs::path& row_root, const fs::path& row_run, const fs::path&) {
         fs::rename(row_run, row_root / "Moved");
       }},
      {"symbolic link to a valid file",
       [](const fs::path& row_root, const fs::path&, const fs::path& x) {
         fs::rename(x, row_root / "elsewhere.mp4");
         fs::create_symlink(row_root / "elsewhere.mp4", x);
       }},
      {"removed", [](const fs::path&, const fs::path&, const fs::path& x) { fs::remove(x); }},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& [name, change] = rows[i];
    const fs::path row_root = root / ("row-" + std::to_string(i));
    const fs::path row_run = row_root / "Kadrel-2";
    const std::vector<RenderedFile> drafts = make_drafts(row_run);
    ASSERT_EQ(drafts.size(), PLATFORMS.size()) << name;
    change(row_root, row_run, drafts[4].path);
    fs::remove(log);
    EXPECT_EQ(hand_off(drafts), HandOffResult::FilesChanged) << name;
    EXPECT_EQ(logged(), codesign_call()) << name;
  }
}

TEST_F(HandOff, AnEmptySelectionStillChecksTheSignature) {
  EXPECT_EQ(hand_off({}), HandOffResult::FilesChanged);
  EXPECT_EQ(logged(), codesign_call());
}

TEST_F(HandOff, AnUnverifiedCapCutOrAFailedOpenMeansManualImport) {
  struct Row {
    const char* name;
    fs::path codesign, open;
    bool codesign_ran, open_ran;
  };
  const std::vector<Row> rows = {
      {"codesign refuses", fake_tool("codesign", 1), open, true, false},
      {"codesign missing", root / "bin" / "no-codesign", open, false, false},
      {"open fails", codesign, fake_tool("open", 1), true, true},
      {"open missing", codesign, root / "bin" / "no-open", true, false},
  };
  for (const Row& row : rows) {
    fs::remove(log);
    EXPECT_EQ(handOffToCapCut(files, row.codesign, row.open, app), HandOffResult::ManualImport) << row.name;
    std::vector<std::string> expected;
    if (row.codesign_ran) expected = codesign_call();
    if (row.open_ran)
      for (const std::string& line : open_call(files)) expected.push_back(line);
    EXPECT_EQ(logged(), expected) << row.name;
  }
}

TEST_F(HandOff, WithoutTheMacToolsFileChecksStillDecide) {
  const fs::path missing = root / "usr" / "bin";
  EXPECT_EQ(handOffToCapCut(files, missing / "codesign", missing / "open", app), HandOffResult::ManualImport);
  set_modified(files[0].path, 1'700'000'001, 0);
  EXPECT_EQ(handOffToCapCut(files, missing / "codesign", missing / "open", app), HandOffResult::FilesChanged);
}

TEST_F(HandOff, DefaultToolsOnAMachineWithoutCapCut) {
  if (fs::exists("/usr/bin/codesign")) GTEST_SKIP() << "this machine has codesign";
  EXPECT_EQ(handOffToCapCut(files), HandOffResult::ManualImport);
}

TEST(HandOffText, EachResultHasItsAlertText) {
  const struct {
    HandOffResult result;
    std::string_view message, informative;
  } rows[] = {
      {HandOffResult::FilesChanged, "A rendered file changed or moved",
       "Nothing was sent. Render again to use this shortcut."},
      {HandOffResult::ManualImport, "Import your MP4s manually",
       "Kadrel could not verify or open CapCut in Applications. Install CapCut if needed, open a project and "
       "import the finished MP4 from each selected platform folder."},
      {HandOffResult::Accepted, "macOS accepted the request",
       "Check the media panel in CapCut. If the clips are missing, import the MP4s from their platform folders "
       "manually."},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(handOffAlertText(row.result).message, row.message);
    EXPECT_EQ(handOffAlertText(row.result).informative, row.informative);
  }
}

}  // namespace
}  // namespace kadrel
