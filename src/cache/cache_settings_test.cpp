#include "cache/cache_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace kadrel {
namespace {

using Environment = std::map<std::string, std::string>;

TEST(CacheSettings, TheEnvironmentNamesTheFolderTheLimitOrNone) {
  const std::filesystem::path here = std::filesystem::current_path();
  struct Row {
    Environment environment;
    std::optional<CacheSettings> settings;
    std::string error;
  };
  const std::uint64_t two_gib = std::uint64_t{2} << 30;
  const Row rows[] = {
      {{{"HOME", "/home/u"}}, CacheSettings{"/home/u/.cache/kadrel", two_gib}, ""},
      {{{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/var/cache/u"}}, CacheSettings{"/var/cache/u/kadrel", two_gib}, ""},
      // The XDG rules say a relative XDG_CACHE_HOME is to be ignored.
      {{{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "cache"}}, CacheSettings{"/home/u/.cache/kadrel", two_gib}, ""},
      {{{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/x"}, {"KADREL_CACHE_DIR", "/fast/kadrel"}},
       CacheSettings{"/fast/kadrel", two_gib}, ""},
      {{{"KADREL_CACHE_DIR", "here/cache"}}, CacheSettings{here / "here/cache", two_gib}, ""},
      {{{"HOME", "/home/u"}, {"KADREL_CACHE", "on"}}, CacheSettings{"/home/u/.cache/kadrel", two_gib}, ""},
      {{{"HOME", "/home/u"}, {"KADREL_CACHE", ""}}, CacheSettings{"/home/u/.cache/kadrel", two_gib}, ""},
      {{{"HOME", "/home/u"}, {"KADREL_CACHE", "off"}, {"KADREL_CACHE_DIR", "/fast"}}, std::nullopt, ""},
      {{{"HOME", "/home/u"}, {"KADREL_CACHE", "no"}}, std::nullopt, BAD_CACHE_SWITCH},
      {{}, std::nullopt, ""},
      {{{"HOME", ""}}, std::nullopt, ""},
      {{{"HOME", "/h"}, {"KADREL_CACHE_MAX", "1000"}}, CacheSettings{"/h/.cache/kadrel", 1000}, ""},
      {{{"HOME", "/h"}, {"KADREL_CACHE_MAX", "0"}}, CacheSettings{"/h/.cache/kadrel", 0}, ""},
      {{{"HOME", "/h"}, {"KADREL_CACHE_MAX", "64K"}}, CacheSettings{"/h/.cache/kadrel", 64 << 10}, ""},
      {{{"HOME", "/h"}, {"KADREL_CACHE_MAX", "512M"}}, CacheSettings{"/h/.cache/kadrel", 512 << 20}, ""},
      {{{"HOME", "/h"}, {"KADREL_CACHE_MAX", "10G"}}, CacheSettings{"/h/.cache/kadrel", std::uint64_t{10} << 30}, ""},
      {{{"HOME", "/h"}, {"KADREL_CACHE_MAX", ""}}, CacheSettings{"/h/.cache/kadrel", two_gib}, ""},
      {{{"HOME", "/h"}, {"KADREL_CACHE_MAX", "1.5G"}}, std::nullopt, BAD_CACHE_LIMIT},
      {{{"HOME", "/h"}, {"KADREL_CACHE_MAX", "-1"}}, std::nullopt, BAD_CACHE_LIMIT},
      {{{"HOME", "/h"}, {"KADREL_CACHE_MAX", "2 G"}}, std::nullopt, BAD_CACHE_LIMIT},
      {{{"HOME", "/h"}, {"KADREL_CACHE_MAX", "2T"}}, std::nullopt, BAD_CACHE_LIMIT},
      {{{"HOME", "/h"}, {"KADREL_CACHE_MAX", "G"}}, std::nullopt, BAD_CACHE_LIMIT},
      {{{"HOME", "/h"}, {"KADREL_CACHE_MAX", "17179869184G"}}, std::nullopt, BAD_CACHE_LIMIT},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Environment& environment = rows[i].environment;
    auto settings = cache_settings([&](const char* name) -> const char* {
      auto found = environment.find(name);
      return found == environment.end() ? nullptr : found->second.c_str();
    });
    if (!rows[i].error.empty()) {
      ASSERT_FALSE(settings) << "row " << i;
      EXPECT_EQ(settings.error(), rows[i].error) << "row " << i;
      continue;
    }
    ASSERT_TRUE(settings) << "row " << i << ": " << settings.error();
    EXPECT_EQ(*settings, rows[i].settings) << "row " << i;
  }
}

}  // namespace
}  // namespace kadrel
