#include "common/file_url.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kadrel {
namespace {

namespace fs = std::filesystem;

TEST(FileUrl, PathsAndTheirUrlsBothWays) {
  const struct {
    const char* what;
    std::string path;
    bool is_folder;
    std::string url;
  } rows[] = {
      {"folder", "/tmp/run", true, "file:///tmp/run/"},
      {"folder with its slash", "/tmp/run/", true, "file:///tmp/run/"},
      {"spaces and #", "/tmp/My Run #1/Review.html", false, "file:///tmp/My%20Run%20%231/Review.html"},
      {"? in a folder's name", "/tmp/caf\xc3\xa9?", true, "file:///tmp/caf%C3%A9%3F/"},
      {"%", "/tmp/100%/25%41", false, "file:///tmp/100%25/25%2541"},
      {"Thai", "/tmp/กาแฟ ยามเช้า/X.mp4", false,
       "file:///tmp/%E0%B8%81%E0%B8%B2%E0%B9%81%E0%B8%9F%20%E0%B8%A2%E0%B8%B2%E0%B8%A1%E0%B9%80%E0%B8%8A%E0%B9%89"
       "%E0%B8%B2/X.mp4"},
      {"bytes that are not UTF-8", "/tmp/b\xff\x80.mov", false, "file:///tmp/b%FF%80.mov"},
      {"what a path may hold as it is", "/tmp/a-._~!$&'()*+,;=:@b", false, "file:///tmp/a-._~!$&'()*+,;=:@b"},
      {"what a web engine would read otherwise", "/tmp/\\[x]{y}|^`\"<> ", false,
       "file:///tmp/%5C%5Bx%5D%7By%7D%7C%5E%60%22%3C%3E%20"},
      {"control characters", "/tmp/a\tb\nc\x7f", false, "file:///tmp/a%09b%0Ac%7F"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(file_url(row.path, row.is_folder), row.url);
    const auto back = path_of_file_url(row.url);
    ASSERT_TRUE(back);
    const std::string expected = row.is_folder && !row.path.ends_with('/') ? row.path + "/" : row.path;
    EXPECT_EQ(back->native(), expected);
  }
  EXPECT_EQ(file_url(fs::path(), true), std::nullopt);
  EXPECT_EQ(file_url("relative", true), "file://" + (fs::current_path() / "relative").string() + "/");
}

TEST(FileUrl, UrlsReadAsAWebEngineReadsThem) {
  const struct {
    const char* url;
    std::optional<std::string> path;
  } rows[] = {
      {"file:///tmp/a", "/tmp/a"},
      {"file://localhost/tmp/a#desktop", "/tmp/a"},
      {"FILE://LocalHost/tmp/a?x=1", "/tmp/a"},
      {"file:/tmp/a", "/tmp/a"},
      {"file:\\\\\\tmp\\a%5Cb", "/tmp/a\\b"},
      {"file:///tmp/%2e%2e/%2Fx", "/tmp/..//x"},
      {"file://server/tmp/a", std::nullopt},
      {"file://localhost.example/tmp/a", std::nullopt},
      {"file://localhost", std::nullopt},
      {"file:tmp/a", std::nullopt},
      {"https://example.invalid/a", std::nullopt},
      {"filesystem:file:///tmp/a", std::nullopt},
      {"file:///tmp/%G1", std::nullopt},
      {"file:///tmp/a%", std::nullopt},
      {"file:///tmp/a%00b", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url);
    const auto path = path_of_file_url(row.url);
    if (!row.path) {
      EXPECT_EQ(path, std::nullopt);
      continue;
    }
    ASSERT_TRUE(path);
    EXPECT_EQ(path->native(), *row.path);
  }
}

TEST(FileUrl, NamesUnderAFolderUrl) {
  EXPECT_EQ(url_in_folder("file:///tmp/run/", "Review.html#desktop"), "file:///tmp/run/Review.html#desktop");
  EXPECT_EQ(url_in_folder("file:///tmp/My%20Run/", "X/X.mp4"), "file:///tmp/My%20Run/X/X.mp4");
  for (const char* folder : {"file:///tmp/run", "file:///tmp/run/?x/", "file:///tmp/run/#a/", "https://a.invalid/",
                             "file://server/tmp/"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(url_in_folder(folder, "Review.html"), std::nullopt);
  }
  EXPECT_TRUE(is_folder_url("file:///tmp/run/"));
  EXPECT_FALSE(is_folder_url("file:///tmp/run"));
  EXPECT_FALSE(is_folder_url("file:///tmp/run/?"));
}

}  // namespace
}  // namespace kadrel
