#include "system/child_registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace kadrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Plain character arrays, which exit leaves as they are, for the exit handler below.
char first_scratch[4096];
char second_scratch[4096];

// Registered before the registry is first used, so it runs after every static the
// registry would be destroyed with: it stands for the stop watcher, which may run
// that late. Ends the process with 0 when the registry still does its work.
void after_the_statics() {
  ChildRegistry& registry = live_children();
  registry.keep_scratch(second_scratch);
  registry.stop_all(0ms, 0ms);
  registry.remove_scratch();
  const bool worked = registry.stopping() && registry.live() == 0 && !fs::exists(first_scratch) &&
                      !fs::exists(second_scratch);
  std::error_code ignored;
  fs::remove_all(fs::path(first_scratch).parent_path(), ignored);
  ::_exit(worked ? 0 : 3);
}

TEST(LiveChildren, OutliveTheStaticsThatExitDestroys) {
  // A fresh process, in which nothing has used the registry yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The exit handler removes this folder.
        std::string dir = (fs::temp_directory_path() / "kadrel-test-XXXXXX").string();
        if (::mkdtemp(dir.data()) == nullptr) ::_exit(4);
        const std::string first = dir + "/first scratch folder, kept before exit";
        const std::string second = dir + "/second scratch folder, kept during exit";
        if (second.size() >= sizeof second_scratch || !fs::create_directory(first) ||
            !fs::create_directory(second))
          ::_exit(4);
        std::strcpy(first_scratch, first.c_str());
        std::strcpy(second_scratch, second.c_str());
        std::atexit(after_the_statics);
        live_children().keep_scratch(first_scratch);
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kadrel
