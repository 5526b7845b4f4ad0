#include "run/draft_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <map>
#include <optional>
#include <sstream>

#include "system/files.h"
#include "common/json_text.h"
#include "media_support.h"
#include "recording_sink.h"
#include "source_kinds.h"
#include "media/tool_runner.h"
#include "system/child_registry.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::platform_files;
using testing::RecordingSink;
using testing::read_file;
using testing::TempDir;

const char* const PLATFORM_NAMES[] = {"Instagram", "TikTok", "Facebook", "YouTube", "X"};

// Small media shared by the tests of this file: a reference with cuts at 1 and 2 s,
// one clip with sound and one without.
class DraftRunTest : public ::testing::Test {
 protected:
  RunRequest request(const std::filesystem::path& out) const {
    return {"Morning coffee routine", media_ / "reference.mp4", {media_ / "clip-a.mp4", media_ / "clip-b.mov"}, out};
  }
  const std::filesystem::path media_ = testing::shared_media("draft_run");
};

TEST_F(DraftRunTest, RefusedRequestsLeaveNoTrace) {
  TempDir out;
  const auto a = media_ / "clip-a.mp4";
  std::filesystem::create_symlink(a, out / "link.mp4");
  struct Row {
    std::function<void(RunRequest&)> change;
    std::string error;
    bool reported_measuring;
  };
  const Row rows[] = {
      {[](RunRequest& r) { r.footage.clear(); }, REQUEST_REJECTED, false},
      {[&](RunRequest& r) { r.footage.assign(25, a); }, REQUEST_REJECTED, false},
      {[](RunRequest& r) { r.brief = " \t\n\u3000"; }, REQUEST_REJECTED, false},
      {[](RunRequest& r) { r.brief = std::string(8193, 'b'); }, REQUEST_REJECTED, false},
      {[&](RunRequest& r) { r.footage.push_back(r.reference); }, SAME_FILES, true},
      {[&](RunRequest& r) { r.footage.push_back(a); }, SAME_FILES, true},
      {[&](RunRequest& r) { r.footage.push_back(out / "link.mp4"); }, SAME_FILES, true},
      {[&](RunRequest& r) { r.footage.push_back(out / "missing.mp4"); },
       "missing.mp4: No such file or directory (os error 2)", true},
      // The output folder is named, and refused before any input is measured.
      {[&](RunRequest& r) { r.output_dir = out / "no-such-folder"; },
       "Output folder " + (out / "no-such-folder").string() + ": No such file or directory (os error 2)", false},
      {[&](RunRequest& r) { r.output_dir = out / "link.mp4"; },
       "Output folder " + (out / "link.mp4").string() + ": Not a directory (os error 20)", false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    RunRequest r = request(out.path());
    rows[i].change(r);
    RecordingSink sink;
    auto outcome = run_draft(std::move(r), sink);
    ASSERT_FALSE(outcome) << "row " << i;
    EXPECT_EQ(outcome.error(), rows[i].error) << "row " << i;
    EXPECT_EQ(!sink.messages().empty(), rows[i].reported_measuring) << "row " << i;
    // Nothing but the link made above is ever written before the run folder exists.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1) << "row " << i;
  }
}

TEST_F(DraftRunTest, AnInputThatCannotBeMeasuredIsNamed) {
  TempDir inputs, out;
  testing::ffmpeg_generate({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-c:a", "aac",
                            (inputs / "clip-07.mov").string()});
  testing::ffmpeg_generate({"-f", "lavfi", "-i", "color=c=red:s=160x90:r=30:d=0.3", "-c:v", "libx264", "-preset",
                            "ultrafast", "-pix_fmt", "yuv420p", (inputs / "short.mp4").string()});
  ASSERT_TRUE(write_new_file(inputs / "list.mp4", "ffconcat version 1.0\nfile '" +
                                                      (media_ / "clip-a.mp4").string() + "'\n"));
  struct Row {
    const char* name;
    std::string error;
  };
  const Row rows[] = {
      {"clip-07.mov", "clip-07.mov: No video"},
      {"short.mp4", "short.mp4: Choose clips between 0.4 seconds and 24 hours"},
      {"list.mp4", "list.mp4: Choose a local MOV, MP4 or M4V file"},
  };
  for (const Row& row : rows) {
    RunRequest r = request(out.path());
    r.footage.insert(r.footage.begin() + 1, inputs / row.name);
    RecordingSink sink;
    auto outcome = run_draft(std::move(r), sink);
    ASSERT_FALSE(outcome) << row.name;
    EXPECT_EQ(outcome.error(), row.error) << row.name;
  }
}

/// Records what the run reports and runs `on_event` with each message and shot
/// count ("shots 1 of 20"), on the run's own thread.
class WatchingSink final : public ProgressSink {
 public:
  explicit WatchingSink(std::function<void(const std::string&)> on_event) : on_event_(std::move(on_event)) {}
  void report(std::string_view message) override {
    recorded.report(message);
    on_event_(std::string(message));
  }
  void report_shots(std::size_t done, std::size_t total) override {
    recorded.report_shots(done, total);
    on_event_("shots " + std::to_string(done) + " of " + std::to_string(total));
  }
  void report_run_folder(const std::filesystem::path& folder) override {
    std::lock_guard guard(lock_);
    run_folders.push_back(folder);
  }
  RecordingSink recorded;
  std::mutex lock_;
  std::vector<std::filesystem::path> run_folders;

 private:
  std::function<void(const std::string&)> on_event_;
};

TEST_F(DraftRunTest, ABriefOfExactly8192BytesIsAccepted) {
  TempDir out;
  RunRequest r = request(out.path());
  r.brief = std::string(8192, 'b');
  auto group = std::make_shared<ChildGroup>();
  // Cut short once it is past measuring and planning.
  WatchingSink sink([&](const std::string& event) {
    if (event == PREPARING) group->cancel();
  });
  auto outcome = run_draft(std::move(r), sink, ToolRunner(default_tool_folders(), group));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), RUN_CANCELLED);
  EXPECT_EQ(sink.recorded.messages(), (std::vector<std::string>{MEASURING, PREPARING}));
  EXPECT_TRUE(sink.run_folders.empty()) << "cancelled before the run folder was made";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 0);
}

TEST_F(DraftRunTest, ACancelEndsEveryToolAndLeavesNoReadyMarker) {
  struct Row {
    const char* name;
    std::string cancel_at;  // the event on which the run is cancelled
    bool folder_made;
  };
  const Row rows[] = {
      {"while measuring", MEASURING, false},
      {"while the shots are encoded", "shots 1 of ", true},
      {"once the last shot is in", "the last shot", true},
  };
  for (const Row& row : rows) {
    TempDir out, scratch;
    testing::TemporaryFolderSetting temporary(scratch.path());
    auto group = std::make_shared<ChildGroup>();
    std::atomic<bool> cancelled = false;
    WatchingSink sink([&](const std::string& event) {
      bool now = event.starts_with(row.cancel_at);
      if (row.cancel_at == "the last shot" && event.starts_with("shots ")) {
        // "shots N of N"
        const std::string counts = event.substr(6);
        now = counts.substr(0, counts.find(' ')) == counts.substr(counts.rfind(' ') + 1);
      }
      if (now && !cancelled.exchange(true)) {
        EXPECT_TRUE(group->cancel()) << row.name;
      }
    });
    auto outcome = run_draft(request(out.path()), sink, ToolRunner(default_tool_folders(), group));
    ASSERT_FALSE(outcome) << row.name;
    EXPECT_EQ(outcome.error(), RUN_CANCELLED) << row.name;
    EXPECT_TRUE(cancelled) << row.name;
    EXPECT_EQ(group->live(), 0u) << row.name << ": every tool of the run has ended";
    EXPECT_EQ(live_children().live(), 0u) << row.name;
    EXPECT_FALSE(group->finish()) << row.name;
    ASSERT_EQ(sink.run_folders.size(), row.folder_made ? 1u : 0u) << row.name;
    if (row.folder_made) {
      EXPECT_TRUE(std::filesystem::exists(sink.run_folders[0] / "Project.md")) << row.name;
      EXPECT_FALSE(std::filesystem::exists(sink.run_folders[0] / "Ready.txt")) << row.name;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), row.folder_made ? 1 : 0)
        << row.name;
    // The tone-mapping tables went with the run.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 0) << row.name;
    // A cancel while shots are encoded leaves some unencoded.
    const auto shots = sink.recorded.shots();
    if (row.cancel_at.starts_with("shots")) {
      ASSERT_FALSE(shots.empty()) << row.name;
      const std::string& last = shots.back();
      EXPECT_NE(last.substr(0, last.find(' ')), last.substr(last.rfind(' ') + 1)) << row.name << ": " << last;
    }
  }
}

TEST_F(DraftRunTest, ACancelOnceTheRunHasFinishedIsTooLate) {
  TempDir out;
  auto group = std::make_shared<ChildGroup>();
  RecordingSink sink;
  auto outcome = run_draft(request(out.path()), sink, ToolRunner(default_tool_folders(), group));
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_FALSE(group->cancel());
  EXPECT_TRUE(std::filesystem::exists(outcome->run_folder / "Ready.txt"));
}

std::string probe(const std::filesystem::path& file, const std::string& entries) {
  auto command = ToolRunner().tool_command("ffprobe");
  EXPECT_TRUE(command) << command.error();
  if (!command) return "";
  command->arguments.insert(command->arguments.end(),
                            {"-count_frames", "-show_entries", entries, "-of", "default=noprint_wrappers=1",
                             file.string()});
  auto output = run_tool(*command);
  EXPECT_TRUE(output) << output.error();
  return output ? *output : "";
}

TEST_F(DraftRunTest, FiveVerifiedDraftsEndToEnd) {
  TempDir out;
  RecordingSink sink;
  auto outcome = run_draft(request(out.path()), sink);
  ASSERT_TRUE(outcome) << outcome.error();

  const auto& folder = outcome->run_folder;
  EXPECT_EQ(folder.parent_path(), *canonical_path(out.path()));
  EXPECT_TRUE(folder.filename().string().starts_with("Kadrel-"));
  // Each platform reports as its work begins, strictly in catalogue order.
  EXPECT_EQ(sink.messages(), (std::vector<std::string>{MEASURING, PREPARING, "Instagram", "TikTok", "Facebook",
                                                       "YouTube", "X"}));
  const auto& platforms = PLATFORM_NAMES;
  std::size_t total_shots = 0;
  for (const char* platform : platforms) {
    const auto cuts = read_file(folder / platform / "cuts.tsv");
    total_shots += static_cast<std::size_t>(std::count(cuts.begin(), cuts.end(), '\n')) - 1;
  }
  // The shot count starts at 0 as rendering begins, before the first platform, and
  // climbs one shot at a time to all of them.
  std::vector<std::string> counts;
  for (std::size_t done = 0; done <= total_shots; ++done)
    counts.push_back(std::to_string(done) + " of " + std::to_string(total_shots));
  EXPECT_EQ(sink.shots(), counts);
  const auto events = sink.events();
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[2], "shots 0 of " + std::to_string(total_shots));
  EXPECT_EQ(events[3], "Instagram");

  const char* sizes[] = {"width=1080\nheight=1920", "width=1080\nheight=1920", "width=1080\nheight=1350",
                         "width=1920\nheight=1080", "width=1280\nheight=720"};
  ASSERT_EQ(outcome->rendered_files.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const auto platform_folder = folder / platforms[i];
    const auto mp4 = platform_folder / (std::string(platforms[i]) + ".mp4");
    EXPECT_EQ(outcome->rendered_files[i].path, mp4) << platforms[i];
    EXPECT_EQ(outcome->rendered_files[i].status, *status_no_follow(mp4)) << platforms[i];
    // The project beside it is captured too, for the hand-off of one platform.
    const auto mlt = platform_folder / (std::string(platforms[i]) + ".mlt");
    ASSERT_TRUE(outcome->rendered_files[i].project) << platforms[i];
    EXPECT_EQ(outcome->rendered_files[i].project->path, mlt) << platforms[i];
    EXPECT_EQ(outcome->rendered_files[i].project->status, *status_no_follow(mlt)) << platforms[i];
    EXPECT_TRUE(read_file(platform_folder / "Draft.txt")
                    .starts_with(std::string(platforms[i]) + " \u00B7 "))
        << platforms[i];
    EXPECT_TRUE(std::filesystem::exists(platform_folder / "shot-00.mp4")) << platforms[i];
    EXPECT_TRUE(std::filesystem::exists(platform_folder / "sequence.ffconcat")) << platforms[i];
    EXPECT_FALSE(std::filesystem::exists(platform_folder / ".audio.f32")) << platforms[i];

    // The cut rows add up to the draft that ffprobe counts.
    const std::string cuts = read_file(platform_folder / "cuts.tsv");
    double last_end = 0;
    std::istringstream rows(cuts);
    std::string line;
    std::getline(rows, line);
    while (std::getline(rows, line)) {
      double start, in, duration;
      int input;
      std::istringstream fields(line);
      fields >> start >> input >> in >> duration;
      EXPECT_NEAR(start, last_end, 1e-5) << platforms[i] << " " << line;
      last_end = start + duration;
    }
    const std::string video = probe(mp4, "stream=width,height,nb_read_frames");
    EXPECT_NE(video.find(sizes[i]), std::string::npos) << platforms[i] << video;
    const long frames = std::lround(last_end * 30);
    EXPECT_NE(video.find("nb_read_frames=" + std::to_string(frames)), std::string::npos) << platforms[i] << video;
  }
  EXPECT_TRUE(read_file(folder / "Instagram" / "Draft.txt")
                  .starts_with("Instagram \u00B7 1080 x 1920 \u00B7 Template preview\n\nSCRIPT\n"));

  EXPECT_EQ(read_file(folder / "Ready.txt"), "Five drafts rendered. Review before posting. No files published.");
  EXPECT_EQ(read_file(folder / "Review.html"), outcome->review_page);
  auto timing = json_parse(read_file(folder / "Timing.json"));
  ASSERT_TRUE(timing);
  EXPECT_TRUE((*timing)["planning"].is_null());
  EXPECT_TRUE(std::filesystem::exists(folder / "Guide" / "import.jpg"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Guide" / "shotcut-open.jpg"));
  const std::string project = read_file(folder / "Project.md");
  EXPECT_TRUE(project.starts_with("# Morning coffee routine\n\n"));
  EXPECT_NE(project.find("\n## Premiere Pro\n"), std::string::npos);
  EXPECT_NE(project.find("\n\n## Shotcut\n- In Shotcut, choose File \u203a Open File"), std::string::npos) << project;

  // Guide.json: CapCut's steps, then Shotcut's, each naming its editor.
  auto guide = json_parse(read_file(folder / "Guide.json"));
  ASSERT_TRUE(guide && guide->is_array());
  std::vector<std::string> steps;
  for (const auto& step : *guide) steps.push_back(step.at("editor").get<std::string>() + " " +
                                                  step.at("id").get<std::string>());
  EXPECT_EQ(steps, (std::vector<std::string>{"capcut import", "capcut sequence", "capcut frame", "capcut review",
                                             "capcut export", "shotcut open", "shotcut sequence", "shotcut frame",
                                             "shotcut review", "shotcut export"}));
  // On Linux each Draft.txt carries Shotcut's steps after its edit notes, and nothing of a Mac.
  const std::string draft = read_file(folder / "Instagram" / "Draft.txt");
  EXPECT_NE(draft.find("\n\n- In Shotcut, choose File"), std::string::npos) << draft;
  EXPECT_NE(draft.find("](../Guide/shotcut-open.jpg)"), std::string::npos) << draft;
  for (const char* mac_word : {"Mac", "\u2318", "CapCut"})
    EXPECT_EQ(draft.find(mac_word), std::string::npos) << mac_word;
  EXPECT_NE(outcome->review_page.find(R"("guide_order":["shotcut","capcut"])"), std::string::npos);

  // Ready.txt is the last file the run writes.
  auto newest = std::filesystem::last_write_time(folder / "Ready.txt");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    EXPECT_LE(std::filesystem::last_write_time(entry.path()), newest) << entry.path();
}

// Phone and editor footage carries a position, a title, the device and chapters; no
// file of the run (shots, drafts, projects, lists, guide, review) takes any of it.
TEST_F(DraftRunTest, NoFileOfTheRunCarriesTheFootagesMetadata) {
  TempDir out;
  RecordingSink sink;
  RunRequest tagged{"Morning coffee routine", media_ / "reference.mp4",
                    {testing::source_clip("phone-tags.mov"), testing::source_clip("phone-keys.mov"),
                     testing::source_clip("chapters.mov")},
                    out.path()};
  auto outcome = run_draft(std::move(tagged), sink);
  ASSERT_TRUE(outcome) << outcome.error();
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(outcome->run_folder)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string bytes = read_file(entry.path());
    for (const char* text : {"Secret", "13.7563", "100.5018", "2021-06-01", "Chapter", "01:00:00:00"})
      EXPECT_EQ(bytes.find(text), std::string::npos) << entry.path() << " holds " << text;
  }
  EXPECT_GT(files, 40u);
}

TEST_F(DraftRunTest, AFailingEncodeEndsTheRunWithoutReadyMarker) {
  TempDir out, tools;
  // ffprobe is the real one; ffmpeg measures for real but refuses to encode.
  std::filesystem::create_symlink(testing::real_tool("ffprobe"), tools / "ffprobe");
  testing::write_script(tools.path(), "ffmpeg",
                        "for a in \"$@\"; do [ \"$a\" = libx264 ] && { echo 'encoder died' >&2; exit 1; }; done\n"
                        "exec '" + testing::real_tool("ffmpeg").string() + "' \"$@\"\n");
  RecordingSink sink;
  auto outcome = run_draft(request(out.path()), sink, ToolRunner({tools.path()}));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), (tools / "ffmpeg").string() + " failed: encoder died\n");
  std::filesystem::path folder = std::filesystem::directory_iterator(out.path())->path();
  EXPECT_TRUE(std::filesystem::exists(folder / "Project.md"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Instagram" / "Draft.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder / "Ready.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder / "Timing.json"));
  EXPECT_FALSE(std::filesystem::exists(folder / "Guide.json"));
}

// x264 with several threads does not always give the same bytes for the same
// command when the processors are contended, so the schedules are compared by the
// commands they run and the files they write besides the media. A process in a
// locale with a decimal comma (the desktop's, once GTK has set the user's) writes
// every number of its commands and files the same way.
TEST_F(DraftRunTest, EveryScheduleRunsTheSameCommandsAndWritesTheSameFiles) {
  struct Row {
    const char* name;
    RunSchedule schedule;
    const char* locale = nullptr;  // nullptr: the process's own ("C")
  };
  const Row rows[] = {
      {"platform jobs two at a time, shot after shot", by_platform_schedule()},
      {"three shot encodes shared by all platforms", RunSchedule{2, 3, false}},
      {"shot after shot under a decimal-comma locale", by_platform_schedule(), testing::DECIMAL_COMMA_LOCALE},
  };
  std::vector<std::string> first_commands;
  std::map<std::string, std::string> first_files;
  for (const Row& row : rows) {
    TempDir out, tools;
    const std::string log = (tools / "commands.log").string();
    testing::write_script(tools.path(), "ffmpeg",
                          "printf '%s\\n' \"$*\" >> '" + log + "'\nexec '" + testing::real_tool("ffmpeg").string() +
                              "' \"$@\"\n");
    std::filesystem::create_symlink(testing::real_tool("ffprobe"), tools / "ffprobe");
    RecordingSink sink;
    std::optional<testing::LocaleSetting> locale;
    if (row.locale != nullptr) {
      locale.emplace(row.locale);
      ASSERT_TRUE(locale->applied()) << row.locale << " is not generated on this machine (scripts/setup.sh makes it)";
    }
    auto outcome = run_draft(request(out.path()), sink, ToolRunner({tools.path()}), row.schedule);
    locale.reset();
    ASSERT_TRUE(outcome) << row.name << ": " << outcome.error();

    // Every command, in the order of the text, with this run's folder as RUN.
    std::vector<std::string> commands;
    std::istringstream lines(read_file(log));
    const std::string run_folder = outcome->run_folder.string();
    for (std::string line; std::getline(lines, line);) {
      for (std::size_t at = line.find(run_folder); at != std::string::npos; at = line.find(run_folder, at))
        line.replace(at, run_folder.size(), "RUN");
      commands.push_back(line);
    }
    std::sort(commands.begin(), commands.end());
    // Shots and drafts too, byte for byte: each encode's bytes depend on its command only.
    std::map<std::string, std::string> files = platform_files(outcome->run_folder);
    files["Guide.json"] = read_file(outcome->run_folder / "Guide.json");
    if (first_commands.empty()) {
      first_commands = std::move(commands);
      first_files = std::move(files);
      continue;
    }
    EXPECT_EQ(commands, first_commands) << row.name;
    EXPECT_EQ(files, first_files) << row.name;
  }
  EXPECT_TRUE(first_files.contains("Instagram/shot-00.mp4"));
  EXPECT_TRUE(first_files.contains("X/cuts.tsv"));
  EXPECT_GT(first_commands.size(), 20u);
}

TEST_F(DraftRunTest, TheFirstFailingShotInPlanOrderEndsTheRun) {
  // TikTok's shot-02 fails at once; shot-01, earlier in the plan, fails only once
  // shot-02 has started, so it fails last while other encodes run.
  TempDir out, tools;
  const std::string log = (tools / "encodes.log").string();
  const std::string ffmpeg = "'" + testing::real_tool("ffmpeg").string() + "'";
  testing::write_script(tools.path(), "ffmpeg",
                        "out=''\n"
                        "for a in \"$@\"; do case \"$a\" in */shot-*.mp4) out=\"$a\";; esac; done\n"
                        "[ -z \"$out\" ] && exec " + ffmpeg + " \"$@\"\n"
                        "name=\"${out%/*}\"; name=\"${name##*/}/${out##*/}\"\n"
                        "echo \"start $name\" >> '" + log + "'\n"
                        "case \"$name\" in\n"
                        "TikTok/shot-01.mp4)\n"
                        "  i=0; while ! grep -q 'start TikTok/shot-02.mp4' '" + log + "' && [ $i -lt 400 ]; do\n"
                        "    sleep 0.05; i=$((i + 1)); done;;\n"
                        "esac\n"
                        "case \"$name\" in TikTok/shot-01.mp4|TikTok/shot-02.mp4)\n"
                        "  echo \"end $name\" >> '" + log + "'; echo \"shot broke: $name\" >&2; exit 1;;\n"
                        "esac\n" +
                            ffmpeg + " \"$@\"; status=$?\n"
                        "echo \"end $name\" >> '" + log + "'\n"
                        "exit $status\n");
  std::filesystem::create_symlink(testing::real_tool("ffprobe"), tools / "ffprobe");
  RecordingSink sink;
  auto outcome = run_draft(request(out.path()), sink, ToolRunner({tools.path()}), RunSchedule{2, 3, false});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), (tools / "ffmpeg").string() + " failed: shot broke: TikTok/shot-01.mp4\n");

  const std::string encodes = read_file(tools / "encodes.log");
  std::istringstream lines(encodes);
  std::size_t started = 0, ended = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("start ")) ++started;
    if (line.starts_with("end ")) ++ended;
  }
  EXPECT_EQ(started, ended) << "every started encode ended before the run returned:\n" << encodes;
  EXPECT_NE(encodes.find("start TikTok/shot-02.mp4"), std::string::npos) << encodes;

  const std::filesystem::path folder = std::filesystem::directory_iterator(out.path())->path();
  EXPECT_FALSE(std::filesystem::exists(folder / "Ready.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder / "TikTok" / "TikTok.mp4"));
  // No platform begins after the failure: X, the last, never did.
  EXPECT_FALSE(std::filesystem::exists(folder / "X"));
  const auto messages = sink.messages();
  ASSERT_GE(messages.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 4),
            (std::vector<std::string>{MEASURING, PREPARING, "Instagram", "TikTok"}));
}

TEST_F(DraftRunTest, FaultsEndTheRunWithAMessageAndNoReadyMarker) {
  // A clip whose second half is missing: it measures, then cannot be decoded where a shot begins.
  TempDir cut;
  const auto whole = cut / "whole.mp4";
  testing::ffmpeg_generate({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=30:duration=8", "-c:v", "libx264",
                            "-preset", "ultrafast", "-movflags", "+faststart", whole.string()});
  const std::string bytes = read_file(whole);
  ASSERT_TRUE(write_new_file(cut / "half.mp4", std::string_view(bytes).substr(0, bytes.size() / 3)));

  TempDir killing;
  std::filesystem::create_symlink(testing::real_tool("ffprobe"), killing / "ffprobe");
  testing::write_script(killing.path(), "ffmpeg",
                        "for a in \"$@\"; do [ \"$a\" = libx264 ] && kill -9 $$; done\n"
                        "exec '" + testing::real_tool("ffmpeg").string() + "' \"$@\"\n");

  struct Row {
    const char* name;
    std::function<void(RunRequest&)> change;
    ToolRunner tools;
    std::string error_part;
  };
  const Row rows[] = {
      {"clip cut short", [&](RunRequest& r) { r.footage = {cut / "half.mp4"}; }, ToolRunner(), " failed: "},
      {"encode killed by a signal", [](RunRequest&) {}, ToolRunner({killing.path()}),
       (killing / "ffmpeg").string() + " was killed by signal 9"},
      {"output folder that takes no new folders", [](RunRequest& r) { r.output_dir = "/proc"; }, ToolRunner(),
       "(os error "},
  };
  for (const Row& row : rows) {
    TempDir out;
    RunRequest r = request(out.path());
    row.change(r);
    const std::filesystem::path output = r.output_dir;
    RecordingSink sink;
    auto outcome = run_draft(std::move(r), sink, row.tools);
    ASSERT_FALSE(outcome) << row.name;
    EXPECT_NE(outcome.error().find(row.error_part), std::string::npos) << row.name << ": " << outcome.error();
    if (output != out.path()) continue;
    for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
      EXPECT_TRUE(std::filesystem::exists(entry.path() / "Project.md")) << row.name;
      EXPECT_FALSE(std::filesystem::exists(entry.path() / "Ready.txt")) << row.name;
    }
  }
}

}  // namespace
}  // namespace kadrel
