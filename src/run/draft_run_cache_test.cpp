// The draft run with the cache of finished work: the same files and the same
// progress as without it, and a run that stays correct when the cache cannot keep up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <thread>

#include "cache/cache_entry.h"
#include "cache/work_cache.h"
#include "media/render.h"
#include "media_support.h"
#include "recording_sink.h"
#include "run/draft_run.h"
#include "system/files.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::platform_files;
using testing::read_file;
using testing::RecordingSink;
using testing::TempDir;

constexpr const char* FIRST_BRIEF = "Morning coffee routine";
constexpr const char* OTHER_BRIEF = "Evening tea with captions, trim the intro";

// Tools that note every ffmpeg command in `commands.log` beside them, then are the
// real ones; `prelude` runs before either.
struct LoggedTools {
  explicit LoggedTools(const std::filesystem::path& where, const std::string& prelude = "") : folder(where) {
    const std::string log = (folder / "commands.log").string();
    testing::write_script(folder, "ffmpeg",
                          prelude + "[ \"$1\" = -version ] || printf '%s\\n' \"$*\" >> '" + log + "'\nexec '" +
                              testing::real_tool("ffmpeg").string() + "' \"$@\"\n");
    testing::write_script(folder, "ffprobe",
                          prelude + "exec '" + testing::real_tool("ffprobe").string() + "' \"$@\"\n");
  }
  // The commands logged so far that hold `word`.
  std::size_t commands_with(std::string_view word) const {
    std::istringstream lines(read_file(folder / "commands.log"));
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);) count += line.find(word) != std::string::npos;
    return count;
  }
  std::filesystem::path folder;
};

std::vector<std::filesystem::path> entry_files(const std::filesystem::path& cache) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(cache / "entries")) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(cache / "entries"))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

// The entries that hold a shot encode.
std::vector<std::filesystem::path> shot_entries(const std::filesystem::path& cache) {
  std::vector<std::filesystem::path> shots;
  for (const auto& file : entry_files(cache)) {
    auto entry = StoredEntry::open(file);
    if (entry && entry->read(KEY_PART)->find("libx264") != std::string::npos) shots.push_back(file);
  }
  return shots;
}

std::map<std::string, std::string> without_drafts_texts(std::map<std::string, std::string> files) {
  std::erase_if(files, [](const auto& file) { return file.first.ends_with("/Draft.txt"); });
  return files;
}

class DraftRunCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::wait_until_settled({media_ / "reference.mp4", media_ / "clip-a.mp4", media_ / "clip-b.mov"});
  }
  RunRequest request(const std::filesystem::path& out, const char* brief = FIRST_BRIEF) const {
    return {brief, media_ / "reference.mp4", {media_ / "clip-a.mp4", media_ / "clip-b.mov"}, out};
  }
  // One run; its platform files and what it reported: the stage lines and platform
  // names in order, and the shot counts in order (how the two interleave depends on
  // how the encodes happen to run, with or without the cache).
  struct Run {
    std::filesystem::path folder;
    std::map<std::string, std::string> files;
    std::vector<std::string> messages;
    std::vector<std::string> shots;
  };
  Run run(const ToolRunner& tools, const char* brief = FIRST_BRIEF) {
    auto out = std::make_unique<TempDir>();
    RecordingSink sink;
    auto outcome = run_draft(request(out->path(), brief), sink, tools);
    EXPECT_TRUE(outcome) << outcome.error();
    if (!outcome) return {};
    Run done{outcome->run_folder, platform_files(outcome->run_folder), sink.messages(), sink.shots()};
    outputs_.push_back(std::move(out));
    return done;
  }
  const std::filesystem::path media_ = testing::shared_media("draft_run");
  std::vector<std::unique_ptr<TempDir>> outputs_;
};

TEST_F(DraftRunCacheTest, ARunFromTheCacheWritesTheSameFilesAndReportsTheSameProgress) {
  TempDir tools_folder, cache_folder;
  const LoggedTools tools(tools_folder.path());
  const Run without = run(ToolRunner({tools.folder}));
  auto cache = std::make_shared<WorkCache>(CacheSettings{cache_folder / "kadrel", DEFAULT_CACHE_LIMIT});
  const Run first = run(ToolRunner({tools.folder}, cache));
  const std::size_t encodes = tools.commands_with("libx264");
  const std::size_t scene_passes = tools.commands_with("scene_score");
  const std::size_t joins = tools.commands_with(CONCAT_LIST_FILE);
  ASSERT_GT(encodes, 10u);
  ASSERT_EQ(scene_passes, 6u);  // three inputs, without the cache and into the empty one
  ASSERT_EQ(joins, 10u);

  // Another brief, the same cutting: every measurement, shot and join comes from the cache.
  const Run second = run(ToolRunner({tools.folder}, cache), OTHER_BRIEF);
  EXPECT_EQ(tools.commands_with("libx264"), encodes);
  EXPECT_EQ(tools.commands_with("scene_score"), scene_passes);
  EXPECT_EQ(tools.commands_with(CONCAT_LIST_FILE), joins);

  EXPECT_EQ(first.files, without.files);
  EXPECT_EQ(without_drafts_texts(second.files), without_drafts_texts(without.files));
  EXPECT_NE(second.files.at("X/Draft.txt"), without.files.at("X/Draft.txt"));
  EXPECT_TRUE(without.files.contains("TikTok/shot-00.mp4"));
  EXPECT_TRUE(without.files.contains("YouTube/YouTube.mlt"));
  EXPECT_EQ(first.messages, without.messages);
  EXPECT_EQ(second.messages, without.messages);
  EXPECT_EQ(first.shots, without.shots);
  EXPECT_EQ(second.shots, without.shots);
  EXPECT_EQ(read_file(second.folder / "Ready.txt"), read_file(without.folder / "Ready.txt"));
}

TEST_F(DraftRunCacheTest, ATruncatedShotIsEncodedAgainAndTheDraftIsTheSame) {
  TempDir tools_folder, cache_folder;
  const LoggedTools tools(tools_folder.path());
  auto cache = std::make_shared<WorkCache>(CacheSettings{cache_folder / "kadrel", DEFAULT_CACHE_LIMIT});
  const Run first = run(ToolRunner({tools.folder}, cache));
  const std::size_t encodes = tools.commands_with("libx264");
  const auto shots = shot_entries(cache_folder / "kadrel");
  ASSERT_FALSE(shots.empty());
  const std::filesystem::path cut = shots.front();
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);

  const Run second = run(ToolRunner({tools.folder}, cache));
  EXPECT_EQ(tools.commands_with("libx264"), encodes + 1);
  EXPECT_EQ(second.files, first.files);
  EXPECT_TRUE(StoredEntry::open(cut)) << "the shot is stored whole again";
}

// Two processes of the program at once on one empty cache, as two windows or
// scripts would run them.
TEST_F(DraftRunCacheTest, TwoRunsAtOnceShareTheCacheSafely) {
  TempDir cache_folder, out_a, out_b, out_c;
  const Run reference = run(ToolRunner());
  const testing::EnvironmentSetting on("KADREL_CACHE", "on");
  const testing::EnvironmentSetting folder("KADREL_CACHE_DIR", (cache_folder / "kadrel").c_str());
  auto program = [&](const std::filesystem::path& out) {
    const RunRequest r = request(out);
    return testing::run_program({KADREL_BINARY, "--preview", r.brief, r.output_dir.string(), r.reference.string(),
                                 r.footage[0].string(), r.footage[1].string()});
  };
  int status_a = -1, status_b = -1;
  std::thread a([&] { status_a = program(out_a.path()); });
  std::thread b([&] { status_b = program(out_b.path()); });
  a.join();
  b.join();
  ASSERT_EQ(status_a, 0);
  ASSERT_EQ(status_b, 0);
  for (const TempDir* out : {&out_a, &out_b})
    EXPECT_EQ(platform_files(std::filesystem::directory_iterator(out->path())->path()), reference.files);

  // Every entry is whole; marked as long unused, each is used by the next run, which adds none.
  const auto entries = entry_files(cache_folder / "kadrel");
  ASSERT_FALSE(entries.empty());
  const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  for (const auto& entry : entries) {
    EXPECT_TRUE(StoredEntry::open(entry)) << entry;
    std::filesystem::last_write_time(entry, long_ago);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache_folder / "kadrel" / "scratch"), {}), 0);
  ASSERT_EQ(program(out_c.path()), 0);
  EXPECT_EQ(platform_files(std::filesystem::directory_iterator(out_c.path())->path()), reference.files);
  EXPECT_EQ(entry_files(cache_folder / "kadrel").size(), entries.size());
  for (const auto& entry : entries)
    EXPECT_GT(std::filesystem::last_write_time(entry), long_ago + std::chrono::hours(1)) << entry << " was not used";
}

// A full disk, for real: the run goes on in a child process whose own files may
// not grow past a bound that the run's own records fit in and no shot's entry
// does. FFmpeg is started through a script that lifts the bound again, so only
// the cache's writes fail, part of the way through each shot's entry.
TEST_F(DraftRunCacheTest, ARunWhoseCacheRunsOutOfSpaceIsStillCorrect) {
  TempDir tools_folder, cache_folder, out;
  const LoggedTools tools(tools_folder.path(), "ulimit -f unlimited\n");
  const Run reference = run(ToolRunner({tools.folder}));
  // The largest file the program itself writes, and the smallest shot entry (its two
  // blocks and the PCM of the shortest shot; its picture comes on top).
  std::uint64_t largest_own = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(reference.folder)) {
    const bool ffmpegs = file.path().extension() == ".mp4" && file.path().parent_path() != reference.folder / "Guide";
    if (file.is_regular_file() && !ffmpegs) largest_own = std::max<std::uint64_t>(largest_own, file.file_size());
  }
  std::int64_t fewest_frames = INT64_MAX;
  for (const auto& [name, bytes] : reference.files) {
    if (!name.ends_with("/cuts.tsv")) continue;
    std::istringstream rows(bytes);
    std::string line;
    std::getline(rows, line);
    for (double start, in, seconds; std::getline(rows, line);) {
      int input;
      std::istringstream(line) >> start >> input >> in >> seconds;
      fewest_frames = std::min<std::int64_t>(fewest_frames, std::llround(seconds * TIMELINE_FPS));
    }
  }
  const std::uint64_t bound = largest_own + ENTRY_BLOCK;
  ASSERT_LT(bound, 2 * ENTRY_BLOCK + static_cast<std::uint64_t>(fewest_frames * PCM_BYTES_PER_FRAME));

  const std::filesystem::path folder = cache_folder / "kadrel";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // writes past the bound fail with EFBIG instead of ending the process
    const rlimit limit{static_cast<rlim_t>(bound), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    int code = 0;
    {
      auto cache = std::make_shared<WorkCache>(CacheSettings{folder, DEFAULT_CACHE_LIMIT});
      RecordingSink sink;
      auto outcome = run_draft(request(out.path()), sink, ToolRunner({tools.folder}, cache));
      if (!outcome) code = 11;
      else if (sink.messages() != reference.messages || sink.shots() != reference.shots) code = 12;
      // No half-written entry waits in the scratch folder, even before the cache goes.
      for (const auto& file : std::filesystem::recursive_directory_iterator(folder / "scratch"))
        if (code == 0 && !file.is_directory()) code = 13;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "10 no bound, 11 the run failed, 12 other progress, 13 a half entry left";
  EXPECT_EQ(platform_files(std::filesystem::directory_iterator(out.path())->path()), reference.files);
  EXPECT_TRUE(shot_entries(folder).empty());
  // What fitted (the measurements, and the joins of these tiny drafts) is whole.
  EXPECT_GE(entry_files(folder).size(), 6u);
  for (const auto& entry : entry_files(folder)) EXPECT_TRUE(StoredEntry::open(entry)) << entry;
}

}  // namespace
}  // namespace kadrel
