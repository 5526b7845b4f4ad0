#include "media/mlt_project.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "system/files.h"
#include "common/md5.h"
#include "common/number_text.h"
#include "common/utf8.h"
#include "media/render.h"

namespace kadrel {
namespace {

// The XML 1.0 Char production, less the surrogates that valid UTF-8 never holds.
bool is_xml_char(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c != 0xFFFE && c != 0xFFFF;
}

// The path as one line for people: bytes that are not UTF-8 and every control
// character become U+FFFD, so the notice can neither break nor steer the terminal.
std::string notice_path(const std::filesystem::path& path) {
  const std::string text = decode_lossy(path.string());
  std::string line;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = next_scalar(text, pos);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
      line += "\uFFFD";
    else
      line.append(text, start, pos - start);
  }
  return line;
}

// How many 30 fps frames the producer offers: the whole clip, and never less than
// the shots ask for. A shot may reach a frame past the clip's end through rounding;
// the draft holds the last picture there, and so does an avformat producer whose
// length runs past the end of its file.
std::int64_t producer_length(const MediaInfo& clip, std::int64_t furthest_frame) {
  const auto whole_clip = static_cast<std::int64_t>(std::ceil(clip.duration * TIMELINE_FPS - 1e-9));
  return std::max(whole_clip, furthest_frame);
}

void append_property(std::string& xml, std::string_view indent, std::string_view name, std::string_view value) {
  xml += indent;
  xml += "<property name=\"";
  xml += xml_escaped(name);
  xml += "\">";
  xml += xml_escaped(value);
  xml += "</property>\n";
}

std::string clip_id(std::uint64_t clip) { return "clip" + std::to_string(clip + 1); }

// Shotcut hashes a large file by its ends only: 1,000,000 bytes from each, beyond 2,000,000.
constexpr std::uint64_t HASH_WHOLE_UP_TO = 2'000'000;
constexpr std::size_t HASH_END_BYTES = 1'000'000;

// Shotcut's own mix of a track's sound into the timeline's, as it gives every track it
// makes; it adds none to a project it opens, and without one the shots' sound covers
// the sound of any track the user adds above them.
void append_mix(std::string& xml, std::size_t track) {
  const std::string number = std::to_string(track);
  xml += "    <transition id=\"mix" + number + "\">\n";
  append_property(xml, "      ", "a_track", "0");
  append_property(xml, "      ", "b_track", number);
  append_property(xml, "      ", "mlt_service", "mix");
  append_property(xml, "      ", "always_active", "1");
  append_property(xml, "      ", "sum", "1");
  xml += "    </transition>\n";
}

}  // namespace

std::expected<std::string, std::string> shotcut_hash(const std::filesystem::path& file) {
  const auto status = status_follow(file);
  if (!status) return std::unexpected(status.error());
  if (status->size <= HASH_WHOLE_UP_TO) {
    auto whole = read_whole_file(file);
    if (!whole) return std::unexpected(std::move(whole.error()));
    return md5_hex(*whole);
  }
  auto ends = read_file_range(file, 0, HASH_END_BYTES);
  if (!ends) return std::unexpected(std::move(ends.error()));
  auto last = read_file_range(file, status->size - HASH_END_BYTES, HASH_END_BYTES);
  if (!last) return std::unexpected(std::move(last.error()));
  return md5_hex(*ends + *last);
}

std::expected<std::string, std::string> ShotcutHashes::of(const std::filesystem::path& file) {
  const std::scoped_lock lock(mutex_);
  if (auto known = hashes_.find(file); known != hashes_.end()) return known->second;
  auto hash = shotcut_hash(file);
  if (hash) hashes_.emplace(file, *hash);
  return hash;
}

std::string mlt_project_file_name(const Platform& platform) { return std::string(platform.name) + ".mlt"; }

bool xml_can_hold(std::string_view text) {
  if (!is_valid_utf8(text)) return false;
  for (std::size_t pos = 0; pos < text.size();)
    if (!is_xml_char(next_scalar(text, pos))) return false;
  return true;
}

std::string xml_escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      // Parsers turn CR and CR LF into LF, and white space in attributes into spaces.
      case '\t': escaped += "&#9;"; break;
      case '\n': escaped += "&#10;"; break;
      case '\r': escaped += "&#13;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::expected<std::string, std::filesystem::path> mlt_project_text(const Platform& platform,
                                                                   std::span<const MediaInfo> footage,
                                                                   std::span<const Shot> plan,
                                                                   std::span<const ProjectClip> clips,
                                                                   std::span<const double> shot_gains) {
  const std::vector<FrameSpan> spans = timeline_spans(plan);
  std::vector<std::int64_t> in_frames;
  // Per clip: 0 when unused, else one past the furthest frame a shot reads.
  std::vector<std::int64_t> furthest(footage.size(), 0);
  for (std::size_t i = 0; i < plan.size(); ++i) {
    // The draft reads from the exact in-point; a timeline entry starts on a whole frame.
    in_frames.push_back(timeline_frame(plan[i].in_point));
    std::int64_t& end = furthest[plan[i].clip];
    end = std::max({end, in_frames.back() + spans[i].count(), std::int64_t{1}});
  }
  for (std::size_t clip = 0; clip < footage.size(); ++clip)
    if (furthest[clip] > 0 && !xml_can_hold(footage[clip].path.string())) return std::unexpected(footage[clip].path);

  const std::string width = std::to_string(platform.width);
  const std::string height = std::to_string(platform.height);
  const std::uint32_t divisor = std::gcd(platform.width, platform.height);

  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mlt LC_NUMERIC=\"C\" producer=\"timeline\">\n";
  xml += "  <profile description=\"" + xml_escaped(std::string(platform.name) + " " + width + "x" + height) +
         "\" width=\"" + width + "\" height=\"" + height +
         "\" progressive=\"1\" sample_aspect_num=\"1\" sample_aspect_den=\"1\" display_aspect_num=\"" +
         std::to_string(platform.width / divisor) + "\" display_aspect_den=\"" +
         std::to_string(platform.height / divisor) +
         "\" frame_rate_num=\"30\" frame_rate_den=\"1\" colorspace=\"709\"/>\n";

  for (std::size_t clip = 0; clip < footage.size(); ++clip) {
    if (furthest[clip] == 0) continue;
    const std::int64_t length = producer_length(footage[clip], furthest[clip]);
    xml += "  <producer id=\"" + clip_id(clip) + "\" in=\"0\" out=\"" + std::to_string(length - 1) + "\">\n";
    append_property(xml, "    ", "length", std::to_string(length));
    append_property(xml, "    ", "resource", footage[clip].path.string());
    append_property(xml, "    ", "mlt_service", "avformat");
    // Phone footage stands upright through its display matrix, as in the draft.
    append_property(xml, "    ", "autorotate", "1");
    // The streams the draft's shots read, by their index in the file: MLT would take
    // the first of each kind, which may be a cover picture or a disabled track.
    const MediaInfo& media = footage[clip];
    append_property(xml, "    ", "video_index", std::to_string(media.video_stream));
    append_property(xml, "    ", "audio_index", media.has_audio ? std::to_string(media.audio_stream) : "-1");
    // Fields are woven into whole frames as in the draft, also where the frames themselves do not say so.
    if (const FieldOrder order = field_order(media.picture); order != FieldOrder::Progressive) {
      append_property(xml, "    ", "force_progressive", "0");
      append_property(xml, "    ", "force_tff", order == FieldOrder::TopFirst ? "1" : "0");
    }
    const ProjectClip* more = clip < clips.size() ? &clips[clip] : nullptr;
    if (more != nullptr && !more->hash.empty()) append_property(xml, "    ", "shotcut:hash", more->hash);
    if (more != nullptr && !more->tone_map_table.empty()) {
      // The table starts from the R'G'B' of BT.709's coefficients, so MLT is told to use them.
      append_property(xml, "    ", "force_colorspace", PROJECT_DECODE_COLORSPACE);
      xml += "    <filter id=\"" + clip_id(clip) + "-tone-map\">\n";
      append_property(xml, "      ", "mlt_service", "avfilter.lut3d");
      append_property(xml, "      ", "av.file", more->tone_map_table);
      append_property(xml, "      ", "av.interp", "tetrahedral");
      xml += "    </filter>\n";
    }
    xml += "  </producer>\n";
  }

  // Shotcut takes the first track for its background and stretches that track's first
  // clip over the whole timeline, so the shots go on the second track, over black.
  const std::int64_t total = spans.empty() ? 0 : spans.back().end;
  if (total > 0) {
    xml += "  <producer id=\"black\" in=\"0\" out=\"" + std::to_string(total - 1) + "\">\n";
    append_property(xml, "    ", "length", std::to_string(total));
    append_property(xml, "    ", "resource", "black");
    append_property(xml, "    ", "mlt_service", "color");
    // Its frames count as real silence, which the tractor takes where a shot has no audio.
    append_property(xml, "    ", "set.test_audio", "0");
    xml += "  </producer>\n";
  }
  xml += "  <playlist id=\"background\">\n";
  if (total > 0) xml += "    <entry producer=\"black\" in=\"0\" out=\"" + std::to_string(total - 1) + "\"/>\n";
  xml += "  </playlist>\n";

  xml += "  <playlist id=\"shots\">\n";
  append_property(xml, "    ", "shotcut:video", "1");
  append_property(xml, "    ", "shotcut:name", "V1");
  for (std::size_t i = 0; i < plan.size(); ++i) {
    // MLT's out point is the last frame shown, so the entry lasts exactly the shot's frame count.
    xml += "    <entry producer=\"" + clip_id(plan[i].clip) + "\" in=\"" + std::to_string(in_frames[i]) +
           "\" out=\"" + std::to_string(in_frames[i] + spans[i].count() - 1) + "\"";
    if (i >= shot_gains.size() || !footage[plan[i].clip].has_audio) {
      xml += "/>\n";
      continue;
    }
    // Shotcut's Gain / Volume filter on this shot alone, as Shotcut writes it: the
    // draft's level for the shot, which the user can change in Shotcut's filter panel.
    xml += ">\n      <filter id=\"shot" + std::to_string(i + 1) + "-gain\">\n";
    append_property(xml, "        ", "mlt_service", "volume");
    append_property(xml, "        ", "shotcut:filter", "audioGain");
    append_property(xml, "        ", "level", ffmpeg_number(shot_gains[i]));
    xml += "      </filter>\n    </entry>\n";
  }
  xml += "  </playlist>\n";

  // The "shotcut" mark makes Shotcut open the tractor as its editable timeline.
  xml += "  <tractor id=\"timeline\">\n";
  append_property(xml, "    ", "shotcut", "1");
  xml += "    <track producer=\"background\"/>\n    <track producer=\"shots\"/>\n";
  append_mix(xml, 1);
  xml += "  </tractor>\n</mlt>";
  return xml;
}

std::expected<void, std::string> write_mlt_project(const std::filesystem::path& folder, const Platform& platform,
                                                   std::span<const MediaInfo> footage, std::span<const Shot> plan,
                                                   ProjectRunParts parts, int notice_fd,
                                                   std::span<const double> shot_gains) {
  const std::string name = mlt_project_file_name(platform);
  if (auto held = mlt_project_text(platform, footage, plan); !held) {
    // The project is an extra beside the draft: it is left out, the draft and the run go on.
    const std::string line = name + std::string(MLT_PROJECT_LEFT_OUT) + notice_path(held.error()) + "\n";
    (void)write_all(notice_fd, line);
    return {};
  }
  std::vector<ProjectClip> clips(footage.size());
  std::vector<bool> used(footage.size(), false);
  for (const Shot& shot : plan) used[shot.clip] = true;
  for (std::size_t clip = 0; clip < footage.size(); ++clip) {
    if (!used[clip]) continue;
    auto hash = parts.hashes != nullptr ? parts.hashes->of(footage[clip].path) : shotcut_hash(footage[clip].path);
    if (!hash) return std::unexpected(std::move(hash.error()));
    clips[clip].hash = std::move(*hash);
    const ToneMapSignal signal = tone_map_signal(footage[clip].colour);
    if (!signal.needed || parts.tables == nullptr || parts.tools == nullptr) continue;
    auto table = parts.tables->project_lut(*parts.tools, signal.transfer, signal.primaries, signal.matrix);
    if (!table) return std::unexpected(std::move(table.error()));
    // Named from the project's own folder, so the run folder can move as a whole.
    clips[clip].tone_map_table = table->lexically_relative(folder).string();
  }
  auto text = mlt_project_text(platform, footage, plan, clips, shot_gains);
  if (!text) return std::unexpected(display_path(text.error()) + ": XML cannot hold the path");
  return write_new_file(folder / name, *text);
}

}  // namespace kadrel
