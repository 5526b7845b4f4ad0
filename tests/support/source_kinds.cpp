#include "source_kinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>

#include "system/files.h"
#include "common/replace_all.h"
#include "media/tool_runner.h"
#include "media_support.h"
#include "test_support.h"

namespace kadrel::testing {
namespace {

namespace fs = std::filesystem;

const std::string SECONDS = std::to_string(static_cast<int>(FLASH_SECONDS));

// One white frame a second from 0.5 s on, over dark grey, 160 × 90 at 30 fps.
const std::string FLASHES = "color=c=black:s=160x90:r=30:d=" + SECONDS +
                            ",format=yuv420p,geq=lum='if(lt(mod(T+0.5,1),0.02),235,40)':cb=128:cr=128";

// 0.1 s of 1 kHz from 0.5 s on, every second, `late` seconds later than the flashes.
std::string beeps(const std::string& late) {
  return "aevalsrc='if(lt(mod(t+0.5-" + late + ",1),0.1),0.5*sin(2*PI*1000*t),0)':s=48000:d=" + SECONDS;
}

const std::vector<std::string> X264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};

// The chart: CHART's colours side by side as RGBA, the last two made transparent and half so.
std::string chart_source() {
  std::string graph;
  for (int i = 0; i < CHART_PATCHES; ++i) {
    char colour[16];
    std::snprintf(colour, sizeof colour, "0x%02X%02X%02X", CHART[i].r, CHART[i].g, CHART[i].b);
    graph += "color=c=" + std::string(colour) + ":s=" + std::to_string(CHART_PATCH_WIDTH) + "x" +
             std::to_string(CHART_PATCH_HEIGHT) + ":r=30:d=1,format=rgba[p" + std::to_string(i) + "];";
  }
  for (int i = 0; i < CHART_PATCHES; ++i) graph += "[p" + std::to_string(i) + "]";
  const std::string opaque_end = std::to_string((CHART_PATCHES - 2) * CHART_PATCH_WIDTH);
  const std::string clear_end = std::to_string((CHART_PATCHES - 1) * CHART_PATCH_WIDTH);
  return graph + "hstack=" + std::to_string(CHART_PATCHES) +
         ",geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lt(X," + opaque_end + "),255,if(lt(X," + clear_end +
         "),0,128))'";
}

// A bar crossing the picture in under a second: at `rate` fields a second woven into
// frames (or shown as progressive frames) every frame with motion is combed.
std::string moving_bar(int width, int height, const std::string& rate) {
  const std::string w = std::to_string(width);
  return "color=c=black:s=" + w + "x" + std::to_string(height) + ":r=" + rate +
         ":d=1,format=yuv420p,geq=lum='if(lt(mod(X+" + std::to_string(2 * width) + "-T*" +
         std::to_string(width * 3 / 2) + "," + w + ")," +
         std::to_string(width / 7) + "),235,16)':cb=128:cr=128";
}

struct Recipe {
  std::string name;
  std::vector<std::string> arguments;  ///< ffmpeg's, before the output; "{dir}" is the clips' folder
  std::map<std::string, std::string> side_files;  ///< written into the folder first
  bool cover_first = false;  ///< the moov's user data moved before its tracks afterwards
};

std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

std::vector<Recipe> recipes() {
  const std::vector<std::string> flashes_and_beeps = {"-f", "lavfi", "-i", FLASHES, "-f", "lavfi", "-i", beeps("0")};
  std::vector<Recipe> list = {
      {"plain.mp4", joined(flashes_and_beeps, joined({"-map", "0:v", "-map", "1:a", "-c:a", "aac"}, X264)), {}},
      {"cover-first.m4v",
       joined(flashes_and_beeps,
              {"-f", "lavfi", "-i", "color=c=orange:s=64x64:r=1:d=1", "-map", "2:v", "-map", "0:v", "-map", "1:a",
               "-c:v:0", "png", "-c:v:1", "libx264", "-preset", "ultrafast", "-pix_fmt:v:1", "yuv420p", "-c:a", "aac",
               "-disposition:v:0", "attached_pic"}),
       {},
       true},
      {"disabled-first.mov",
       joined({"-f", "lavfi", "-i", FLASHES, "-f", "lavfi", "-i", beeps("0.267"), "-f", "lavfi", "-i", beeps("0"),
               "-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:a", "aac", "-disposition:a:0", "0",
               "-disposition:a:1", "default"},
              X264),
       {}},
      {"chapters.mov",
       joined(flashes_and_beeps,
              joined({"-i", "{dir}/chapters.ffmeta", "-i", "{dir}/subtitles.srt", "-map", "0:v", "-map", "1:a",
                      "-map", "3:s", "-map_chapters", "2", "-c:a", "aac", "-c:s", "mov_text", "-timecode",
                      "01:00:00:00"},
                     X264)),
       {{"chapters.ffmeta",
         ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1267\ntitle=Chapter one\n"
         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1267\nEND=2533\ntitle=Chapter two\n"
         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2533\nEND=4000\ntitle=Chapter three\n"},
        {"subtitles.srt", "1\n00:00:00,000 --> 00:00:02,000\nSecret subtitle\n\n"}}},
      {"phone-tags.mov",
       joined(flashes_and_beeps,
              joined({"-map", "0:v", "-map", "1:a", "-c:a", "aac", "-metadata", "location=+13.7563+100.5018/",
                      "-metadata", "location-eng=+13.7563+100.5018/", "-metadata", "title=Secret title", "-metadata",
                      "artist=Secret artist", "-metadata", "creation_time=2021-06-01T10:00:00Z", "-metadata",
                      "make=Secret make", "-metadata", "model=Secret model", "-metadata:s:a:0",
                      "title=Secret sound"},
                     X264)),
       {}},
      {"phone-keys.mov",
       joined(flashes_and_beeps,
              joined({"-map", "0:v", "-map", "1:a", "-c:a", "aac", "-movflags", "use_metadata_tags", "-metadata",
                      "com.apple.quicktime.location.ISO6709=+13.7563+100.5018+002.000/", "-metadata",
                      "com.apple.quicktime.make=Secret make", "-metadata", "com.apple.quicktime.model=Secret model",
                      "-metadata", "com.apple.quicktime.creationdate=2021-06-01T17:00:00+0700", "-metadata",
                      "com.apple.quicktime.software=Secret software"},
                     X264)),
       {}},
      {"undecodable-audio.mov",
       joined({"-f", "lavfi", "-i", FLASHES, "-f", "lavfi", "-i", beeps("0"), "-map", "0:v", "-map", "1:a", "-c:a",
               "pcm_s16le", "-tag:a", "zzzz", "-strict", "unofficial"},
              X264),
       {}},
  };

  const std::vector<std::string> chart = {"-f", "lavfi", "-i", chart_source()};
  const std::vector<std::string> bt709 = {"-vf", "scale=out_color_matrix=bt709:out_range=tv", "-colorspace", "bt709",
                                          "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"};
  list.push_back({"chart-qtrle-rgb24.mov", joined(chart, {"-c:v", "qtrle", "-pix_fmt", "rgb24"}), {}});
  list.push_back({"chart-qtrle-argb.mov", joined(chart, {"-c:v", "qtrle", "-pix_fmt", "argb"}), {}});
  list.push_back({"chart-png-rgba.mov", joined(chart, {"-c:v", "png", "-pix_fmt", "rgba"}), {}});
  list.push_back({"chart-png-rgb24.mov", joined(chart, {"-c:v", "png", "-pix_fmt", "rgb24"}), {}});
  list.push_back({"chart-prores-4444-alpha.mov",
                  joined(chart, joined(bt709, {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"})),
                  {}});
  list.push_back({"chart-h264-bt709.mov", joined(chart, joined(bt709, X264)), {}});

  const std::vector<std::string> top_first = {"-vf", "tinterlace=interleave_top"};
  list.push_back({"fields-dv-bff.mov",
                  {"-f", "lavfi", "-i", moving_bar(720, 480, "60000/1001") + ",tinterlace=interleave_bottom", "-c:v",
                   "dvvideo", "-pix_fmt", "yuv411p", "-field_order", "bb"},
                  {}});
  list.push_back({"fields-mpeg2-tff.mov",
                  joined({"-f", "lavfi", "-i", moving_bar(320, 180, "60")},
                         joined(top_first, {"-c:v", "mpeg2video", "-flags", "+ildct+ilme", "-top", "1", "-q:v", "2"})),
                  {}});
  list.push_back({"fields-prores-tff.mov",
                  joined({"-f", "lavfi", "-i", moving_bar(320, 180, "60")},
                         joined(top_first, {"-c:v", "prores_ks", "-profile:v", "2", "-flags", "+ildct", "-field_order",
                                            "tt"})),
                  {}});
  list.push_back({"fields-h264-tff.mov",
                  joined({"-f", "lavfi", "-i", moving_bar(320, 180, "60")},
                         joined(top_first, joined(X264, {"-flags", "+ildct+ilme"}))),
                  {}});
  list.push_back({"fields-h264-progressive.mov", joined({"-f", "lavfi", "-i", moving_bar(320, 180, "30")}, X264), {}});
  return list;
}

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

struct Box {
  std::string type;
  std::size_t begin = 0, end = 0;
};

// The boxes one after another in [begin, end); empty when one's size does not fit.
std::vector<Box> boxes(const std::string& bytes, std::size_t begin, std::size_t end) {
  std::vector<Box> found;
  for (std::size_t at = begin; at < end;) {
    if (end - at < 8) return {};
    const std::size_t size = big_endian(bytes, at);
    if (size < 8 || size > end - at) return {};
    found.push_back({bytes.substr(at + 4, 4), at, at + size});
    at += size;
  }
  return found;
}

// Moves the moov's user data (where FFmpeg keeps a cover picture) right after its
// header, before the tracks, as some writers order them: FFmpeg's reader then numbers
// the cover stream 0. The moov keeps its size, so no offset into the media moves.
bool user_data_first(const fs::path& file) {
  std::string bytes = read_file(file);
  for (const Box& moov : boxes(bytes, 0, bytes.size())) {
    if (moov.type != "moov") continue;
    const std::vector<Box> children = boxes(bytes, moov.begin + 8, moov.end);
    if (children.empty() || children.front().type != "mvhd") return false;
    std::string header, user_data, rest;
    for (const Box& child : children) {
      std::string& into = child.type == "mvhd" ? header : child.type == "udta" ? user_data : rest;
      into += bytes.substr(child.begin, child.end - child.begin);
    }
    if (user_data.empty()) return false;
    bytes.replace(moov.begin + 8, moov.end - moov.begin - 8, header + user_data + rest);
    return write_text(file, bytes);
  }
  return false;
}

// Runs the installed tool with these arguments and returns what it printed.
ToolExit run_real(std::string_view tool, std::vector<std::string> arguments) {
  ToolCommand command{real_tool(tool), std::move(arguments)};
  auto exit = start_and_wait(command);
  EXPECT_TRUE(exit.has_value()) << tool << ": " << exit.error();
  if (!exit) return {};
  EXPECT_TRUE(exit->succeeded()) << tool << " failed: " << exit->standard_error;
  return std::move(*exit);
}

std::vector<float> mono_samples(const fs::path& file) {
  const ToolExit exit = run_real("ffmpeg", {"-nostdin", "-v", "error", "-i", file.string(), "-map", "0:a:0", "-ac",
                                            "1", "-ar", "48000", "-f", "f32le", "pipe:1"});
  std::vector<float> samples(exit.standard_output.size() / sizeof(float));
  std::memcpy(samples.data(), exit.standard_output.data(), samples.size() * sizeof(float));
  return samples;
}

}  // namespace

const fs::path& source_clip(std::string_view name) {
  static TempDir folder;
  static std::map<std::string, fs::path, std::less<>> made;
  static const fs::path none;
  if (auto it = made.find(name); it != made.end()) return it->second;
  for (const Recipe& recipe : recipes()) {
    if (recipe.name != name) continue;
    for (const auto& [file, text] : recipe.side_files) EXPECT_TRUE(write_text(folder / file, text)) << file;
    std::vector<std::string> arguments;
    for (const std::string& argument : recipe.arguments)
      arguments.push_back(replace_all(argument, "{dir}", folder.path().string()));
    const fs::path path = folder / recipe.name;
    arguments.push_back(path.string());
    if (!run_ffmpeg(arguments)) break;
    if (recipe.cover_first && !user_data_first(path)) break;
    return made.emplace(std::string(name), path).first->second;
  }
  ADD_FAILURE() << "no clip made for " << name;
  return none;
}

std::vector<int> flash_frames(const fs::path& file) {
  constexpr std::size_t PIXELS = 16 * 16;
  const ToolExit exit = run_real("ffmpeg", {"-nostdin", "-v", "error", "-i", file.string(), "-map", "0:v:0", "-vf",
                                            "scale=16:16:flags=area,format=gray", "-f", "rawvideo", "pipe:1"});
  std::vector<int> frames;
  for (std::size_t frame = 0; (frame + 1) * PIXELS <= exit.standard_output.size(); ++frame) {
    long sum = 0;
    for (std::size_t i = 0; i < PIXELS; ++i) sum += static_cast<unsigned char>(exit.standard_output[frame * PIXELS + i]);
    if (sum > 160 * static_cast<long>(PIXELS)) frames.push_back(static_cast<int>(frame));
  }
  return frames;
}

std::vector<double> beep_starts(const fs::path& file) {
  constexpr std::size_t QUIET = 960;  // 20 ms at 48 kHz
  const std::vector<float> samples = mono_samples(file);
  std::vector<double> starts;
  std::size_t quiet = QUIET;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) < 0.1f) {
      ++quiet;
      continue;
    }
    if (quiet >= QUIET) starts.push_back(static_cast<double>(i) / 48000);
    quiet = 0;
  }
  return starts;
}

float audio_peak(const fs::path& file) {
  float peak = 0;
  for (float sample : mono_samples(file)) peak = std::max(peak, std::fabs(sample));
  return peak;
}

FieldCounts idet_counts(const fs::path& file, const std::string& before) {
  const ToolExit exit = run_real("ffmpeg", {"-nostdin", "-v", "info", "-i", file.string(), "-map", "0:v:0", "-vf",
                                            before.empty() ? "idet" : before + ",idet", "-f", "null", "-"});
  const std::string& log = exit.standard_error;
  const std::size_t at = log.find("Multi frame detection:");
  FieldCounts counts;
  if (at == std::string::npos) {
    ADD_FAILURE() << "idet said nothing about " << file << ": " << log;
    return counts;
  }
  std::istringstream words(log.substr(at + 22));
  std::string label;
  words >> label >> counts.tff >> label >> counts.bff >> label >> counts.progressive >> label >> counts.undetermined;
  return counts;
}

}  // namespace kadrel::testing
