// Makes a small run folder for the review page's browser tests: a tiny draft per
// platform, cut lists, some of the program's CapCut and Shotcut lessons, and Review.html
// from write_review.
//
//   review_fixture RUN_FOLDER BRIEF [--bare]
//   review_fixture --tool NAME
//
// --bare leaves out the guide steps of both guides and gives the reference no cuts. --tool prints
// where the program finds that FFmpeg tool, for tests that run it themselves.
//
// Prints the run folder on success; a message on standard error and exit code 1 otherwise.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "copy/draft_copy.h"
#include "copy/platforms.h"
#include "system/files.h"
#include "common/number_text.h"
#include "media/cut_list.h"
#include "guide/guide_media.h"
#include "guide/guide_ranking.h"
#include "review/review_data.h"
#include "media_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct PlatformCuts {
  std::string_view name;
  std::vector<kadrel::CutRow> rows;
};

// Instagram holds the example rows of a 7.3 s draft; X has a single clip.
const std::vector<PlatformCuts> CUTS{
    {"Instagram", {{0.0, 1, 9.036, 2.533333}, {2.533333, 1, 1.036, 2.5}, {5.033333, 1, 5.218, 2.266667}}},
    {"TikTok", {{0.0, 2, 0.0, 1.5}, {1.5, 1, 3.25, 1.0}}},
    {"Facebook", {{0.0, 1, 0.0, 1.0}, {1.0, 2, 1.5, 0.5}, {1.5, 1, 4.0, 1.5}, {3.0, 2, 0.75, 0.5}}},
    {"YouTube", {{0.0, 1, 2.0, 2.0}, {2.0, 2, 0.5, 1.5}, {3.5, 1, 6.0, 1.0}}},
    {"X", {{0.0, 1, 0.0, 2.0}}},
};

using kadrel::testing::run_ffmpeg;

// An even size with the platform's aspect ratio, a twelfth of the canvas.
std::string small_size(const kadrel::Platform& platform) {
  const auto even = [](std::uint32_t pixels) { return std::to_string(pixels / 12 / 2 * 2); };
  return even(platform.width) + "x" + even(platform.height);
}

bool make_video(const fs::path& out, const std::string& size, double seconds, std::string_view look) {
  return run_ffmpeg({"-f", "lavfi", "-i",
                     std::string(look) + "=size=" + size + ":rate=30:duration=" + kadrel::ffmpeg_number(seconds),
                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
                     out.string()});
}

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

kadrel::GuideStepCard step(std::string_view id, std::string_view instruction, std::string_view media,
                          std::string_view source, std::string_view tip) {
  return {std::string(id), std::string(instruction), std::string(source), std::string(media), std::string(tip), {}, {}};
}

// A step as the program ranks it for a brief (CapCut's for every brief unless told).
kadrel::GuideStepCard program_step(std::string_view id,
                                   const kadrel::RankedGuide& guide = kadrel::rank_capcut_guide("")) {
  for (const kadrel::GuideStepCard& step : guide.steps)
    if (step.id == id) return step;
  return {};
}

// Good lessons first, then the ones whose article link or media must not be shown.
std::vector<kadrel::GuideStepCard> guide_steps() {
  return {
      program_step("import"),
      step("trim", "To shorten a shot, select it on the timeline and drag its edge.", "Guide/trim.mp4",
           "https://www.capcut.com/features/how-to-split-a-video-capcut-workflow", ""),
      step("query_string", "A source with a query string.", "Guide/sequence.jpg",
           "https://www.capcut.com/resource/capcut-desktop-tutorial?ref=x", "ตรวจคำและจับเวลา"),
      step("other_host", "<img src=x onerror=\"window.pwned=2\"> shown as text.", "Guide/../x.jpg",
           "https://www.capcut.com.example.net/resource/capcut-desktop-tutorial", ""),
      step("space_in_media", "Media with a space in its name.", "Guide/a b.jpg", "javascript:window.pwned=3", ""),
      step("missing_media", "Media that is not in the folder.", "Guide/missing.jpg",
           "https://www.capcut.com/help/how-to-import-subtitles", ""),
  };
}

// The program's own plan for the brief with the guide's steps (none when bare)
// and a caption list for YouTube to read back trimmed; its third cut has no caption.
kadrel::DraftPlan plan_for(std::string_view brief, bool bare) {
  kadrel::DraftPlan plan = kadrel::plan_drafts(brief, "", bare ? std::vector<kadrel::GuideStepCard>{} : guide_steps());
  plan.platforms[3].captions = {"  Open on the finished cup \n", "เทนมช้า ๆ ให้เป็นลาย"};
  return plan;
}

// Shotcut's open and trim steps as the program ranks them, then steps whose link
// must not be shown as Shotcut's documentation.
std::vector<kadrel::GuideStepCard> shotcut_steps() {
  const kadrel::RankedGuide shotcut = kadrel::rank_shotcut_guide("trim");
  return {
      program_step("open", shotcut),
      program_step("trim", shotcut),
      step("capcut_page", "A CapCut article in the Shotcut guide.", "Guide/shotcut-open.jpg",
           "https://www.capcut.com/resource/capcut-desktop-tutorial", ""),
      step("query_string", "Shotcut's page with a query string.", "Guide/shotcut-open.jpg",
           "https://shotcut.org/tutorials/?x=1", ""),
      step("other_host", "Another host that starts like Shotcut's.", "Guide/shotcut-open.jpg",
           "https://shotcut.org.example.net/tutorials/", ""),
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: review_fixture RUN_FOLDER BRIEF [--bare] | --tool NAME");
  if (std::string_view(argv[1]) == "--tool") {
    const auto tool = kadrel::testing::real_tools().tool_command(argv[2]);
    if (!tool) return fail(tool.error());
    std::printf("%s\n", tool->program.c_str());
    return 0;
  }
  const fs::path run_folder = argv[1];
  const std::string brief = argv[2];
  const bool bare = argc > 3 && std::string_view(argv[3]) == "--bare";

  std::error_code error;
  fs::create_directories(run_folder / "Guide", error);
  if (error) return fail(error.message());
  for (const PlatformCuts& platform_cuts : CUTS) {
    const kadrel::Platform* platform = kadrel::find_platform(platform_cuts.name);
    const fs::path folder = run_folder / platform_cuts.name;
    fs::create_directories(folder, error);
    if (error) return fail(error.message());
    std::string table = kadrel::CUT_LIST_HEADER;
    for (const kadrel::CutRow& row : platform_cuts.rows) table += kadrel::format_cut_row(row);
    if (auto written = kadrel::write_file(folder / kadrel::CUT_LIST_FILE, table); !written)
      return fail(written.error());
    const kadrel::CutRow& last = platform_cuts.rows.back();
    const fs::path draft = folder / (std::string(platform_cuts.name) + ".mp4");
    if (!make_video(draft, small_size(*platform), last.timeline_s + last.duration_s, "testsrc2"))
      return fail("ffmpeg could not make " + draft.string());
  }
  // YouTube also has a captioned version and an overlay file.
  const fs::path youtube = run_folder / "YouTube";
  if (!make_video(youtube / kadrel::CAPTIONED_FILE, "160x90", 4.5, "smptebars"))
    return fail("ffmpeg could not make the captioned draft");
  if (auto written = kadrel::write_file(youtube / kadrel::OVERLAY_FILE, "1\n00:00:00,000 --> 00:00:02,000\nHi\n");
      !written)
    return fail(written.error());
  for (const auto& [editor, id] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"capcut", "import"}, {"capcut", "sequence"}, {"capcut", "trim"}, {"shotcut", "open"},
           {"shotcut", "trim"}}) {
    const kadrel::LessonMedia* lesson = kadrel::lesson_for(editor, id);
    if (lesson == nullptr) return fail("no lesson for " + std::string(editor) + " " + std::string(id));
    if (auto written = kadrel::write_file(run_folder / "Guide" / lesson->file_name, lesson->bytes); !written)
      return fail(written.error());
  }

  kadrel::MediaInfo reference;
  reference.path = run_folder / "reference.mp4";
  reference.boundaries = bare ? std::vector<double>{0.0, 9.5} : std::vector<double>{0.0, 2.5, 5.0, 9.5};
  reference.duration = 9.5;
  auto page = kadrel::write_review(run_folder, brief, reference, plan_for(brief, bare), false,
                                   bare ? std::vector<kadrel::GuideStepCard>{} : shotcut_steps());
  if (!page) return fail(page.error());
  std::printf("%s\n", run_folder.c_str());
  return 0;
}
