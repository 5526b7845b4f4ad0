#include "cache/tool_reuse.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <sstream>

#include "cache/work_cache.h"
#include "media_support.h"
#include "system/files.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_text;

// 16 x 16 grey frames, three of them: ffmpeg reads them raw and writes them back
// unchanged, so an output shows exactly which bytes the clip held when it ran.
constexpr std::size_t CLIP_BYTES = 16 * 16 * 3;

std::string clip_bytes(char fill) {
  std::string bytes(CLIP_BYTES, fill);
  for (std::size_t i = 0; i < bytes.size(); i += 37) bytes[i] = static_cast<char>(i);
  return bytes;
}

// A tool that notes every run in `runs.log` beside it (-version apart) and then is
// the real ffmpeg; what -version prints comes from `version.txt` beside it.
std::filesystem::path logging_tool(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(write_text(folder / "version.txt", "ffmpeg version test\n"));
  return testing::write_script(folder, "ffmpeg",
                               "here=$(dirname \"$0\")\n"
                               "[ \"$1\" = -version ] && exec cat \"$here/version.txt\"\n"
                               "echo run >> \"$here/runs.log\"\n"
                               "exec '" + testing::real_tool("ffmpeg").string() + "' \"$@\"\n");
}

std::size_t runs_of(const std::filesystem::path& tool) {
  const std::string log = read_file(tool.parent_path() / "runs.log");
  return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
}

// Copies the clip into `output` and to standard output, as raw frames.
ToolCommand copy_command(const std::filesystem::path& tool, const std::filesystem::path& clip,
                         const std::filesystem::path& output) {
  ToolCommand command{tool,
                      {"-v", "error", "-nostdin", "-n", "-f", "rawvideo", "-pix_fmt", "gray", "-video_size", "16x16",
                       "-framerate", "30", "-i", clip.string(), "-map", "0", "-c:v", "rawvideo", "-f", "rawvideo",
                       output.string(), "-map", "0", "-c:v", "rawvideo", "-f", "rawvideo", "pipe:1"}};
  return command;
}

const KeepRun keep_successes = [](const ToolExit& exit) { return exit.succeeded(); };

// The command on `clip` into a new output in `dir`; what it put there and on standard output.
struct Outcome {
  bool succeeded = false;
  std::string output;
  std::string printed;
  std::string error;
};

Outcome run_copy(WorkCache* cache, const std::filesystem::path& tool, const std::filesystem::path& clip,
                 const TempDir& dir) {
  static int serial = 0;
  const std::filesystem::path output = dir / ("out-" + std::to_string(serial++) + ".gray");
  auto ended = reuse_or_start(cache, copy_command(tool, clip, output), ToolFiles{{clip}, {output}, {}},
                              keep_successes);
  if (!ended) return {false, "", "", ended.error()};
  return {ended->succeeded(), read_file(output), ended->standard_output, ended->standard_error};
}

std::size_t entry_count(const std::filesystem::path& folder) {
  std::size_t count = 0;
  if (!std::filesystem::exists(folder / "entries")) return 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "entries"))
    count += entry.is_regular_file();
  return count;
}

TEST(ToolReuse, AStoredRunPutsItsOutputsInPlaceWithoutRunningTheTool) {
  TempDir dir;
  const auto tool = logging_tool(dir / "tools");
  ASSERT_TRUE(write_text(dir / "clip.gray", clip_bytes('a')));
  testing::wait_until_settled({dir / "clip.gray"});
  WorkCache cache({dir / "cache", DEFAULT_CACHE_LIMIT});

  const Outcome first = run_copy(&cache, tool, dir / "clip.gray", dir);
  ASSERT_TRUE(first.succeeded) << first.error;
  EXPECT_EQ(first.output, clip_bytes('a'));
  EXPECT_EQ(first.printed, clip_bytes('a'));
  EXPECT_EQ(runs_of(tool), 1u);
  EXPECT_EQ(entry_count(dir / "cache"), 1u);

  const Outcome again = run_copy(&cache, tool, dir / "clip.gray", dir);
  ASSERT_TRUE(again.succeeded) << again.error;
  EXPECT_EQ(runs_of(tool), 1u) << "the stored run stands in";
  EXPECT_EQ(again.output, first.output);
  EXPECT_EQ(again.printed, first.printed);
  EXPECT_EQ(again.error, "");

  // Standard output given as a descriptor: the stored bytes land at its position, as the tool's would.
  ASSERT_TRUE(write_text(dir / "pcm", "lead:"));
  UniqueFd pcm(::open((dir / "pcm").c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(set_file_position(pcm.get(), 5));
  ToolCommand given = copy_command(tool, dir / "clip.gray", dir / "given.gray");
  given.stdout_fd = pcm.get();
  auto ended = reuse_or_start(&cache, given, ToolFiles{{dir / "clip.gray"}, {dir / "given.gray"}, {}}, keep_successes);
  ASSERT_TRUE(ended && ended->succeeded());
  EXPECT_EQ(runs_of(tool), 2u) << "standard output captured and given are stored apart";
  ToolCommand again_given = copy_command(tool, dir / "clip.gray", dir / "again.gray");
  again_given.stdout_fd = pcm.get();
  ended = reuse_or_start(&cache, again_given, ToolFiles{{dir / "clip.gray"}, {dir / "again.gray"}, {}},
                         keep_successes);
  ASSERT_TRUE(ended && ended->succeeded());
  EXPECT_EQ(runs_of(tool), 2u);
  EXPECT_EQ(read_file(dir / "pcm"), "lead:" + clip_bytes('a') + clip_bytes('a'));
  EXPECT_EQ(*file_position(pcm.get()), 5 + 2 * CLIP_BYTES);
  EXPECT_EQ(read_file(dir / "again.gray"), clip_bytes('a'));
}

// Each row changes a clip whose run is stored; the next run must read the clip anew.
TEST(ToolReuse, AChangedClipMisses) {
  struct Row {
    const char* change;
    std::function<void(const std::filesystem::path& clip, const std::filesystem::path& other)> apply;
    char now_holds;
  };
  const Row rows[] = {
      {"touched", [](const auto& clip, const auto&) { ASSERT_EQ(::utimensat(AT_FDCWD, clip.c_str(), nullptr, 0), 0); },
       'a'},
      {"rewritten with the same size and its modification time set back",
       [](const auto& clip, const auto&) {
         const auto before = file_version(clip);
         ASSERT_TRUE(write_text(clip, clip_bytes('b')));
         const timespec times[2] = {{before->modified.seconds, before->modified.nanoseconds},
                                    {before->modified.seconds, before->modified.nanoseconds}};
         ASSERT_EQ(::utimensat(AT_FDCWD, clip.c_str(), times, 0), 0);
         ASSERT_EQ(file_version(clip)->size, before->size);
         ASSERT_EQ(file_version(clip)->modified, before->modified);
       },
       'b'},
      {"replaced by a link to another file",
       [](const auto& clip, const auto& other) {
         std::filesystem::remove(clip);
         std::filesystem::create_symlink(other, clip);
       },
       'c'},
  };
  TempDir dir;
  const auto tool = logging_tool(dir / "tools");
  std::vector<std::filesystem::path> clips;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    clips.push_back(dir / ("clip-" + std::to_string(i) + ".gray"));
    ASSERT_TRUE(write_text(clips.back(), clip_bytes('a')));
  }
  ASSERT_TRUE(write_text(dir / "other.gray", clip_bytes('c')));
  testing::wait_until_settled(clips);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    WorkCache cache({dir / ("cache-" + std::to_string(i)), DEFAULT_CACHE_LIMIT});
    ASSERT_TRUE(run_copy(&cache, tool, clips[i], dir).succeeded) << rows[i].change;
    const std::size_t runs = runs_of(tool);
    ASSERT_EQ(run_copy(&cache, tool, clips[i], dir).output, clip_bytes('a')) << rows[i].change;
    ASSERT_EQ(runs_of(tool), runs) << rows[i].change << ": stored before the change";

    rows[i].apply(clips[i], dir / "other.gray");
    const Outcome after = run_copy(&cache, tool, clips[i], dir);
    ASSERT_TRUE(after.succeeded) << rows[i].change << ": " << after.error;
    EXPECT_EQ(runs_of(tool), runs + 1) << rows[i].change;
    EXPECT_EQ(after.output, clip_bytes(rows[i].now_holds)) << rows[i].change;
    EXPECT_EQ(after.printed, clip_bytes(rows[i].now_holds)) << rows[i].change;
  }
}

// Each row gives the stored command to another tool; it must run.
TEST(ToolReuse, AnotherFfmpegMisses) {
  struct Row {
    const char* change;
    std::function<std::filesystem::path(const std::filesystem::path& tool, const TempDir& dir)> other;
  };
  const Row rows[] = {
      {"the same tool in another folder",
       [](const auto& tool, const TempDir& dir) {
         const auto folder = dir / "elsewhere";
         std::filesystem::create_directories(folder);
         std::filesystem::copy_file(tool, folder / "ffmpeg");
         std::filesystem::copy_file(tool.parent_path() / "version.txt", folder / "version.txt");
         return folder / "ffmpeg";
       }},
      {"its file rewritten with the same size and its modification time set back",
       [](const auto& tool, const TempDir&) {
         const auto before = file_version(tool);
         const std::string body = read_file(tool);
         EXPECT_TRUE(write_text(tool, body));
         const timespec times[2] = {{before->modified.seconds, before->modified.nanoseconds},
                                    {before->modified.seconds, before->modified.nanoseconds}};
         EXPECT_EQ(::utimensat(AT_FDCWD, tool.c_str(), times, 0), 0);
         return tool;
       }},
      // As when the libraries under an unchanged ffmpeg are upgraded.
      {"the same file with another version",
       [](const auto& tool, const TempDir&) {
         EXPECT_TRUE(write_text(tool.parent_path() / "version.txt", "ffmpeg version test 2\n"));
         return tool;
       }},
  };
  for (const Row& row : rows) {
    TempDir dir;
    const auto tool = logging_tool(dir / "tools");
    ASSERT_TRUE(write_text(dir / "clip.gray", clip_bytes('a')));
    testing::wait_until_settled({dir / "clip.gray"});
    {
      WorkCache cache({dir / "cache", DEFAULT_CACHE_LIMIT});
      ASSERT_TRUE(run_copy(&cache, tool, dir / "clip.gray", dir).succeeded) << row.change;
      ASSERT_TRUE(run_copy(&cache, tool, dir / "clip.gray", dir).succeeded) << row.change;
      ASSERT_EQ(runs_of(tool), 1u) << row.change;
    }
    const auto other = row.other(tool, dir);
    // A new run of the program, which asks the tool for its version afresh.
    WorkCache cache({dir / "cache", DEFAULT_CACHE_LIMIT});
    const Outcome after = run_copy(&cache, other, dir / "clip.gray", dir);
    ASSERT_TRUE(after.succeeded) << row.change << ": " << after.error;
    EXPECT_EQ(runs_of(other), other == tool ? 2u : 1u) << row.change;
    EXPECT_EQ(after.output, clip_bytes('a')) << row.change;
  }
}

TEST(ToolReuse, ADamagedEntryIsRunAgainAndStoredAnew) {
  TempDir dir;
  const auto tool = logging_tool(dir / "tools");
  ASSERT_TRUE(write_text(dir / "clip.gray", clip_bytes('a')));
  testing::wait_until_settled({dir / "clip.gray"});
  WorkCache cache({dir / "cache", DEFAULT_CACHE_LIMIT});
  ASSERT_TRUE(run_copy(&cache, tool, dir / "clip.gray", dir).succeeded);
  std::filesystem::path entry;
  for (const auto& file : std::filesystem::recursive_directory_iterator(dir / "cache" / "entries"))
    if (file.is_regular_file()) entry = file.path();
  std::filesystem::resize_file(entry, std::filesystem::file_size(entry) - 100);

  const Outcome after = run_copy(&cache, tool, dir / "clip.gray", dir);
  ASSERT_TRUE(after.succeeded) << after.error;
  EXPECT_EQ(runs_of(tool), 2u);
  EXPECT_EQ(after.output, clip_bytes('a'));
  EXPECT_TRUE(StoredEntry::open(entry)) << "stored whole again";
  EXPECT_EQ(run_copy(&cache, tool, dir / "clip.gray", dir).output, clip_bytes('a'));
  EXPECT_EQ(runs_of(tool), 2u);
}

TEST(ToolReuse, AnOutputThatExistsGetsTheToolsOwnAnswer) {
  TempDir dir;
  const auto tool = logging_tool(dir / "tools");
  ASSERT_TRUE(write_text(dir / "clip.gray", clip_bytes('a')));
  testing::wait_until_settled({dir / "clip.gray"});
  WorkCache cache({dir / "cache", DEFAULT_CACHE_LIMIT});
  ASSERT_TRUE(run_copy(&cache, tool, dir / "clip.gray", dir).succeeded);
  ASSERT_TRUE(write_text(dir / "taken.gray", "already here"));
  const ToolCommand command = copy_command(tool, dir / "clip.gray", dir / "taken.gray");
  const ToolFiles files{{dir / "clip.gray"}, {dir / "taken.gray"}, {}};
  auto with_cache = reuse_or_start(&cache, command, files, keep_successes);
  auto without = reuse_or_start(nullptr, command, files, keep_successes);
  ASSERT_TRUE(with_cache && without);
  EXPECT_FALSE(with_cache->succeeded());
  EXPECT_EQ(with_cache->status, without->status);
  EXPECT_EQ(with_cache->standard_error, without->standard_error);
  EXPECT_EQ(read_file(dir / "taken.gray"), "already here");
}

TEST(ToolReuse, WhatIsMadeOfAClipJustChangedIsNotKept) {
  TempDir dir;
  const auto tool = logging_tool(dir / "tools");
  ASSERT_TRUE(write_text(dir / "clip.gray", clip_bytes('a')));
  WorkCache cache({dir / "cache", DEFAULT_CACHE_LIMIT});
  ASSERT_TRUE(run_copy(&cache, tool, dir / "clip.gray", dir).succeeded);
  EXPECT_EQ(entry_count(dir / "cache"), 0u);
  ASSERT_TRUE(run_copy(&cache, tool, dir / "clip.gray", dir).succeeded);
  EXPECT_EQ(runs_of(tool), 2u);
}

// A command that reads its standard input runs every time, unless the input is
// known by its content: then the same bytes find it again and other bytes do not.
TEST(ToolReuse, AStandardInputIsKnownOnlyByItsContent) {
  struct Row {
    const char* what;
    bool by_content;
    std::vector<char> inputs;  ///< the clip fed to each run in turn
    std::size_t runs;
    bool digest_given = false;  ///< the caller has read the input's digest already
  };
  const Row rows[] = {
      {"not known by its content", false, {'a', 'a'}, 2},
      {"the same bytes twice", true, {'a', 'a'}, 1},
      {"other bytes", true, {'a', 'b'}, 2},
      {"the same bytes, their digest given", true, {'a', 'a'}, 1, true},
      {"other bytes, their digest given", true, {'a', 'b'}, 2, true},
  };
  for (const Row& row : rows) {
    TempDir dir;
    const auto tool = logging_tool(dir / "tools");
    WorkCache cache({dir / "cache", DEFAULT_CACHE_LIMIT});
    for (std::size_t i = 0; i < row.inputs.size(); ++i) {
      // The input starts after a lead the tool must not see, as a scratch file's part would.
      const auto input_file = dir / ("input-" + std::to_string(i));
      ASSERT_TRUE(write_text(input_file, "lead" + clip_bytes(row.inputs[i])));
      auto input = open_for_reading(input_file);
      ASSERT_TRUE(input && set_file_position(input->get(), 4));
      const auto output = dir / ("piped-" + std::to_string(i) + ".gray");
      ToolCommand command = copy_command(tool, "pipe:0", output);
      command.stdin_fd = input->get();
      ToolFiles files{{}, {output}, {}, row.by_content};
      if (row.digest_given) files.input_digest = standard_input_digest(input->get()).value_or("unread");
      EXPECT_EQ(*file_position(input->get()), 4) << row.what << ": the digest reads through its own offsets";
      auto ended = reuse_or_start(&cache, command, files, keep_successes);
      ASSERT_TRUE(ended && ended->succeeded()) << row.what;
      EXPECT_EQ(read_file(output), clip_bytes(row.inputs[i])) << row.what;
      EXPECT_EQ(ended->standard_output, clip_bytes(row.inputs[i])) << row.what;
      EXPECT_EQ(*file_position(input->get()), 4 + CLIP_BYTES) << row.what << ": read to its end";
    }
    EXPECT_EQ(runs_of(tool), row.runs) << row.what;
  }
}

}  // namespace
}  // namespace kadrel
