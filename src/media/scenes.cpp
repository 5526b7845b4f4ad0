/*
 * Finds an input's shot boundaries, and on request its sound's loudness, from the text that a
 * single ffmpeg run prints, then derives pacing figures and sample times from those boundaries.
 * scan_scenes joins the steps: scene_scan_arguments builds the command, the captured output goes
 * through read_scene_times and boundaries_from_times, and the same text is read again for
 * loudness. The other functions depend on their arguments alone, so the command and the parsing
 * can be tested without a video. reference_summary and selected_reference_times expect the list
 * shape that boundaries_from_times gives: 0 first, the duration last.
 */
#include "media/scenes.h"

#include <algorithm>
#include <compare>
#include <cstddef>

#include "common/number_text.h"
#include "common/parse_number.h"
#include "common/utf8.h"
#include "media/loudness.h"

namespace kadrel {
namespace {

constexpr std::string_view PTS_TIME = "pts_time:";
constexpr std::string_view METADATA_PRINTER = ",metadata=print:key=lavfi.scene_score:file=-";
// Unbuffered beside the loudness meter's printer, so neither cuts a line of the other.
constexpr std::string_view DIRECT_PRINTING = ":direct=1";

// A reference up to two minutes is scored at up to 30 frames per second; a longer one at 10.
constexpr double REFERENCE_FULL_RATE_LIMIT_SECONDS = 120.0;

// The boundaries as the statistics read them: at least one shot, however short the list.
std::vector<double> shot_lengths(std::span<const double> boundaries, double duration) {
  // Boundaries 0, 2, 5, 6 give 2, 3, 1. With fewer than two boundaries the duration stands in as
  // one shot, which lets reference_summary subtract one from the count and take front() and
  // back().
  std::vector<double> lengths;
  for (std::size_t i = 1; i < boundaries.size(); ++i) lengths.push_back(boundaries[i] - boundaries[i - 1]);
  if (lengths.empty()) lengths.push_back(duration);
  return lengths;
}

}  // namespace

double scene_span(double duration, bool is_reference) {
  return is_reference ? duration : std::min(duration, FOOTAGE_SCAN_LIMIT_SECONDS);
}

std::string scene_filter_chain(double duration, bool is_reference) {
  // Only frames whose scene score exceeds the threshold pass select, so each frame that reaches
  // the printer is a candidate cut. The -2 keeps the aspect ratio with an even height.
  if (!is_reference) return "fps=10,scale=192:-2,select='gt(scene,0.25)'";
  const std::string rate = duration <= REFERENCE_FULL_RATE_LIMIT_SECONDS ? "30" : "10";
  // A source rate from 1 up to the limit is kept and any other is replaced by the limit: with 30,
  // a 25 fps source stays at 25 and a 60 fps one drops to 30. The single quotes keep the commas of
  // the expressions from being read as filter separators.
  return "fps='if(between(source_fps,1," + rate + "),source_fps," + rate +
         ")',scale=64:36:flags=area,format=rgb24,select='gt(scene,0.15)'";
}

std::expected<std::vector<double>, std::string> read_scene_times(std::string_view output) {
  const std::string text = decode_lossy(output);
  std::vector<double> times;
  // A time is a cut's once the next line shows it is no loudness reading's.
  std::optional<std::expected<double, std::string>> pending;
  // A parse error surfaces only here, once the time has proved to be a cut's; an unreadable time
  // that belongs to a loudness reading is dropped without failing the scan.
  auto settle = [&]() -> std::expected<void, std::string> {
    if (!pending) return {};
    auto time = std::move(*pending);
    pending.reset();
    if (!time) return std::unexpected(time.error());
    times.push_back(*time);
    return {};
  };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string::npos ? text.size() : end + 1;
    std::string_view line(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = next;

    if (is_loudness_line(line)) {
      pending.reset();
      continue;
    }
    // Any other line, even an empty one, confirms the time before it. This must come before the
    // parse below, which would overwrite a pending time when two time lines follow each other.
    if (auto settled = settle(); !settled) return std::unexpected(settled.error());
    std::size_t found = line.find(PTS_TIME);
    if (found == std::string_view::npos) continue;
    pending = parse_decimal(trim_unicode(line.substr(found + PTS_TIME.size())));
  }
  // The last time has no line after it to confirm it.
  if (auto settled = settle(); !settled) return std::unexpected(settled.error());
  return times;
}

std::vector<double> boundaries_from_times(std::span<const double> times, double duration, double minimum_gap) {
  std::vector<double> boundaries{0.0};
  for (double t : times) {
    // The gap is measured from the last kept boundary, not the last candidate: with a 0.4 s gap,
    // 0.4, 0.8, 1.1 keeps the first two, as 1.1 is only 0.3 after 0.8. A repeated or earlier time
    // gives a zero or negative difference and is dropped too.
    if (duration - t >= minimum_gap && t - boundaries.back() >= minimum_gap) boundaries.push_back(t);
  }
  boundaries.push_back(duration);
  return boundaries;
}

std::vector<std::string> scene_scan_arguments(const std::filesystem::path& canonical_path, double duration,
                                              bool is_reference, int video_stream, int audio_stream) {
  // ffmpeg applies options to the file that follows them, so -t and the format limits must stand
  // before -i; there, -t bounds picture and sound alike.
  std::vector<std::string> args{"-t", ffmpeg_number(scene_span(duration, is_reference))};
  append_quicktime_only(args);
  args.insert(args.end(), {"-i", canonical_path.string()});
  const std::string detector = scene_filter_chain(duration, is_reference) + std::string(METADATA_PRINTER);
  if (audio_stream < 0) {
    args.insert(args.end(), {"-map", "0:" + std::to_string(video_stream), "-an", "-filter_threads", "1", "-vf",
                             detector, "-f", "null", "-"});
    return args;
  }
  // One graph, so that one thread runs both printers and their lines never cross.
  const std::string graph = "[0:" + std::to_string(video_stream) + "]" + detector + std::string(DIRECT_PRINTING) +
                            "[picture];[0:" + std::to_string(audio_stream) +
                            "]aformat=channel_layouts=stereo," + loudness_meter(false) + "[sound]";
  args.insert(args.end(), {"-filter_complex_threads", "1", "-filter_complex", graph, "-map", "[picture]", "-map",
                           "[sound]", "-f", "null", "-"});
  return args;
}

std::expected<SceneScan, std::string> scan_scenes(const ToolRunner& tools, const std::filesystem::path& canonical_path,
                                                  double duration, bool is_reference, int video_stream,
                                                  int audio_stream) {
  auto command = tools.ffmpeg_command();
  if (!command) return std::unexpected(command.error());
  std::vector<std::string> args =
      scene_scan_arguments(canonical_path, duration, is_reference, video_stream, audio_stream);
  command->arguments.insert(command->arguments.end(), std::make_move_iterator(args.begin()),
                            std::make_move_iterator(args.end()));
  auto output = run_tool(tools, *command, {.inputs = {canonical_path}});
  if (!output) return std::unexpected(output.error());

  auto times = read_scene_times(*output);
  if (!times) return std::unexpected(times.error());
  SceneScan scan;
  // The full duration bounds the candidates in both profiles, also when footage was scanned shorter.
  scan.boundaries =
      boundaries_from_times(*times, duration, is_reference ? REFERENCE_MINIMUM_GAP : FOOTAGE_MINIMUM_GAP);
  if (audio_stream >= 0) {
    auto reading = read_loudness(*output);
    if (!reading) return std::unexpected(reading.error());
    // A sound too short for one 100 ms reading is as good as silence.
    scan.loudness = reading->integrated_lufs.value_or(SILENCE_LUFS);
  }
  return scan;
}

std::expected<std::vector<double>, std::string> detect_scene_boundaries(const ToolRunner& tools,
                                                                        const std::filesystem::path& canonical_path,
                                                                        double duration, bool is_reference,
                                                                        int video_stream) {
  auto scan = scan_scenes(tools, canonical_path, duration, is_reference, video_stream);
  if (!scan) return std::unexpected(scan.error());
  // A member of a local is not moved implicitly on return, so without std::move the vector would
  // be copied.
  return std::move(scan->boundaries);
}

std::string reference_summary(std::span<const double> boundaries, double duration) {
  std::vector<double> sorted = shot_lengths(boundaries, duration);
  const std::size_t shots = sorted.size();
  // strong_order is a total order over all doubles, NaN included, which plain < is not.
  std::ranges::sort(sorted, [](double a, double b) { return std::strong_order(a, b) < 0; });

  const auto cuts = shots - 1;
  const double cuts_per_minute = static_cast<double>(cuts) * 60.0 / duration;
  const double mean = duration / static_cast<double>(shots);
  // For an odd count both indices meet: 3 shots use 1 and 1, 4 shots use 1 and 2.
  const double median = (sorted[(shots - 1) / 2] + sorted[shots / 2]) * 0.5;
  const double opening = boundaries.size() >= 2 ? boundaries[1] : duration;
  // There is one boundary more than there are shots, so index shots - 1 is where the last shot
  // starts.
  const double closing = boundaries.size() >= 2 ? duration - boundaries[shots - 1] : duration;

  return fixed_decimals(duration, 2) + "s reference \u00b7 " + std::to_string(cuts) + " cuts \u00b7 " +
         fixed_decimals(cuts_per_minute, 1) + " cuts/min\n" + "Shot length in seconds \u00b7 mean " +
         fixed_decimals(mean, 2) + ", median " + fixed_decimals(median, 2) + ", range " +
         fixed_decimals(sorted.front(), 2) + "\u2013" + fixed_decimals(sorted.back(), 2) + "\n" + "Opening shot " +
         fixed_decimals(opening, 2) + "s \u00b7 closing shot " + fixed_decimals(closing, 2) + "s";
}

std::vector<double> selected_reference_times(std::span<const double> boundaries, double duration) {
  const std::size_t shots = boundaries.size() >= 2 ? boundaries.size() - 1 : 1;
  if (shots == 1 && duration >= 3.0) return {0.15 * duration, 0.5 * duration, 0.85 * duration};
  if (boundaries.size() < 2) return {0.5 * duration};

  const std::size_t k = std::min<std::size_t>(shots, 6);
  // A single short shot reaches this point with k = 1; the floor of 1 avoids dividing by zero
  // below.
  const std::size_t step = std::max<std::size_t>(k - 1, 1);
  std::vector<double> times;
  for (std::size_t i = 0; i < k; ++i) {
    // Integer division spreads the picks: 10 shots give 0, 1, 3, 5, 7, 9. Up to six shots give j =
    // i, and the largest j is shots - 1, so j + 1 stays inside the list.
    const std::size_t j = i * (shots - 1) / step;
    times.push_back((boundaries[j] + boundaries[j + 1]) * 0.5);
  }
  return times;
}

}  // namespace kadrel
