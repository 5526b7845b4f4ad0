#include "desk/web_folder_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "system/files.h"
#include "test_support.h"

namespace kadrel::desk {
namespace {

namespace fs = std::filesystem;

// A run folder "Kadrel-1" with a page, a draft, a guide picture and links, beside a secret.
class WebFolderFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::canonical(temp.path());
    run = root / "Kadrel-1";
    fs::create_directories(run / "Guide");
    fs::create_directories(run / "Instagram");
    ASSERT_TRUE(write_file(run / "Review.html", "page"));
    ASSERT_TRUE(write_file(run / "Instagram" / "Instagram.mp4", "video"));
    ASSERT_TRUE(write_file(run / "Guide" / "import.jpg", "picture"));
    ASSERT_TRUE(write_file(run / "a b.jpg", "spaced"));
    ASSERT_TRUE(write_file(root / "secret.txt", "secret"));
    ASSERT_TRUE(write_file(root / "Kadrel-10.txt", "a sibling sharing the prefix"));
    fs::create_symlink(root / "secret.txt", run / "escape.txt");
    fs::create_symlink(root, run / "up");
    fs::create_symlink(run / "Guide" / "import.jpg", run / "same.jpg");
    base = "file://" + run.string() + "/";
  }

  testing::TempDir temp;
  fs::path root, run;
  std::string base;
};

TEST_F(WebFolderFilterTest, URLsThatPassOrAreRefused) {
  auto filter = WebFolderFilter::forFolderURL(base);
  ASSERT_TRUE(filter) << filter.error();
  const std::string host_base = "file://localhost" + run.string() + "/";
  const std::string one_slash = "file:" + run.string() + "/";
  struct Row {
    std::string url;
    bool allowed;
  };
  const std::vector<Row> rows = {
      {base + "Review.html", true},
      {base + "Review.html#desktop", true},
      {base + "Instagram/Instagram.mp4", true},
      {base + "Instagram/Instagram.mp4?t=1", true},
      {base + "Guide/import.jpg", true},
      {base + "a%20b.jpg", true},
      {host_base + "Review.html", true},
      {one_slash + "Review.html", true},
      {"FILE://" + run.string() + "/Review.html", true},
      {base + "Guide/../Review.html", true},
      {base + "same.jpg", true},  // a link that stays inside
      {"data:image/png;base64,AAAA", true},
      {"blob:file:///0b4c", true},
      {"about:blank", true},
      // Out of the folder, by every spelling of the way up.
      {base + "../secret.txt", false},
      {base + "%2e%2e/secret.txt", false},
      {base + "%2E%2E/secret.txt", false},
      {base + ".%2e/secret.txt", false},
      {base + "..%2fsecret.txt", false},
      {base + "..%2Fsecret.txt", false},
      {base + "Guide/..\\..\\secret.txt", false},
      {base + "escape.txt", false},      // a link to a file outside
      {base + "up/secret.txt", false},   // through a linked folder
      {"file://" + root.string() + "/Kadrel-10.txt", false},  // shares the folder's name as a prefix
      {"file://" + root.string() + "/secret.txt", false},
      {base, false},  // the folder itself is no file
      {base + "missing.jpg", false},
      {base + "Review.html%00.jpg", false},
      {base + "%zz", false},
      {"file://otherhost" + run.string() + "/Review.html", false},
      // Other schemes.
      {"https://example.com/x.jpg", false},
      {"http://localhost/Review.html", false},
      {"ftp://example.com/x", false},
      {"javascript:alert(1)", false},
      {"about:srcdoc", false},
      {"filesystem:file:///x", false},
      {"", false},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(filter->allows(rows[i].url), rows[i].allowed) << "row " << i << ": " << rows[i].url;
  }
}

TEST_F(WebFolderFilterTest, ContentRulesListOnlyTheFilesInside) {
  auto filter = WebFolderFilter::forFolderURL(base);
  ASSERT_TRUE(filter) << filter.error();
  std::vector<fs::path> files = files_under(run);
  std::sort(files.begin(), files.end());
  const std::vector<fs::path> expected = {"Guide/import.jpg", "Instagram/Instagram.mp4", "Review.html", "a b.jpg",
                                          "escape.txt", "same.jpg", "up"};
  EXPECT_EQ(files, expected) << "the linked folder is listed, never entered";
  const std::string rules = filter->contentRules(files);
  EXPECT_TRUE(rules.starts_with("[{\"trigger\":{\"url-filter\":\".*\"},\"action\":{\"type\":\"block\"}}"));
  auto has = [&](std::string_view name) { return rules.find(name) != std::string::npos; };
  EXPECT_TRUE(has("Review\\\\.html$"));
  EXPECT_TRUE(has("Review\\\\.html#"));
  EXPECT_TRUE(has("Instagram\\\\/Instagram\\\\.mp4$"));
  EXPECT_TRUE(has("a%20b\\\\.jpg$"));
  EXPECT_TRUE(has("same\\\\.jpg$"));
  EXPECT_FALSE(has("escape")) << "a link out of the folder gets no exception";
  EXPECT_FALSE(has("\\\\/up")) << "nor does a linked folder";
  EXPECT_FALSE(has("secret"));
}

TEST(WebFolderFilter, RefusesFoldersItCannotName) {
  EXPECT_FALSE(WebFolderFilter::forFolderURL("file:///tmp"));  // no final slash
  EXPECT_FALSE(WebFolderFilter::forFolderURL("https://example.com/"));
  EXPECT_FALSE(WebFolderFilter::forFolderURL("file:///no/such/folder/anywhere/"));
  EXPECT_FALSE(WebFolderFilter::forFolderURL("file:///tmp/?x/"));
}

}  // namespace
}  // namespace kadrel::desk
