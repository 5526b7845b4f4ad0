#include "system/child_registry.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "test_support.h"

namespace kadrel {
namespace {

using testing::TempDir;
using testing::write_script;

// Waits until the file exists: the child has got as far as writing it.
bool appears(const std::filesystem::path& file) {
  for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(file);
}

TEST(ChildGroupCancel, EndsTheGroupsChildrenAndNoOthers) {
  TempDir dir;
  ChildRegistry registry;
  auto cancelled = std::make_shared<ChildGroup>(registry);
  auto other = std::make_shared<ChildGroup>(registry);
  const StandardStreams streams{};
  struct Row {
    const char* name;
    std::shared_ptr<ChildGroup> group;
    const char* body;  // writes its marker once it is ready for the signal
    bool ends;         // by the cancel
    int ended_by;
  };
  const Row rows[] = {
      {"polite member", cancelled, "touch \"$1\"; exec sleep 30\n", true, SIGTERM},
      {"member that ignores the request", cancelled, "trap '' TERM; touch \"$1\"; while :; do sleep 0.05; done\n",
       true, SIGKILL},
      {"child of another group", other, "touch \"$1\"; exec sleep 30\n", false, SIGTERM},
      {"child of no group", nullptr, "touch \"$1\"; exec sleep 30\n", false, SIGTERM},
  };
  std::vector<pid_t> children;
  std::vector<ProgramEnd> ends(std::size(rows));
  std::vector<std::thread> owners;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto script = write_script(dir.path(), "child" + std::to_string(i), rows[i].body);
    const std::vector<std::string> arguments{(dir / ("ready" + std::to_string(i))).string()};
    auto child = registry.start(script, arguments, streams, ChildTracking::Owned, rows[i].group);
    ASSERT_TRUE(child) << child.error();
    children.push_back(*child);
    owners.emplace_back([&, i, pid = *child] {
      auto ended = registry.wait(pid);
      if (ended) ends[i] = *ended;
    });
  }
  for (std::size_t i = 0; i < std::size(rows); ++i) ASSERT_TRUE(appears(dir / ("ready" + std::to_string(i)))) << rows[i].name;
  EXPECT_EQ(cancelled->live(), 2u);

  ASSERT_TRUE(cancelled->cancel());
  EXPECT_TRUE(cancelled->cancelled());
  EXPECT_FALSE(other->cancelled());
  // A cancelled group starts nothing more; the process and the other group go on.
  auto refused = registry.start("/bin/true", {}, streams, ChildTracking::Owned, cancelled);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), CANCELLED);
  auto started = registry.start("/bin/true", {}, streams, ChildTracking::Owned, other);
  ASSERT_TRUE(started) << started.error();
  EXPECT_TRUE(registry.wait(*started));
  EXPECT_FALSE(registry.stopping());

  owners[0].join();
  EXPECT_EQ(cancelled->live(), 1u) << "the member that ignores SIGTERM runs on until it is killed";
  cancelled->kill_remaining();
  owners[1].join();
  EXPECT_EQ(cancelled->live(), 0u);
  EXPECT_EQ(other->live(), 1u);
  EXPECT_EQ(registry.live(), 2u);

  registry.stop_all(std::chrono::milliseconds(300), std::chrono::seconds(10));
  for (std::size_t i = 2; i < owners.size(); ++i) owners[i].join();
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_FALSE(ends[i].exited_normally) << rows[i].name;
    // The others were ended by the stop afterwards, not by the cancel.
    EXPECT_EQ(ends[i].status, rows[i].ended_by) << rows[i].name;
  }
}

TEST(ChildGroupCancel, AGroupIsEitherCancelledOrFinished) {
  ChildRegistry registry;
  ChildGroup finished(registry);
  EXPECT_TRUE(finished.finish());
  EXPECT_FALSE(finished.cancel()) << "too late once the work is done";
  EXPECT_FALSE(finished.cancelled());
  auto started = registry.start("/bin/true", {}, StandardStreams{}, ChildTracking::Owned,
                                std::make_shared<ChildGroup>(registry));
  ASSERT_TRUE(started) << started.error();
  EXPECT_TRUE(registry.wait(*started));

  ChildGroup cancelled(registry);
  EXPECT_TRUE(cancelled.cancel());
  EXPECT_FALSE(cancelled.finish()) << "the work must not look finished";
  EXPECT_TRUE(cancelled.cancel()) << "a second cancel is harmless";
}

}  // namespace
}  // namespace kadrel
