#include "media/tone_map.h"

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/replace_all.h"
#include "system/child_registry.h"
#include "system/files.h"
#include "system/os_error.h"

namespace kadrel {
namespace {

constexpr const char* LATTICE_FILE = "lattice.f32";

// A failure in or of the temporary folder, saying which folder it was: a full or
// missing one is the user's to mend, and TMPDIR is how.
std::string temporary_folder_fault(const std::filesystem::path& base, const std::string& why) {
  return fill_placeholders(TEMPORARY_FOLDER_FAULT, {display_path(base), why});
}

std::string escaped(std::string_view value, std::string_view special) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

void append_number(std::string& text, float value) {
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  text.append(buffer, written.ptr);
}

}  // namespace

std::string tone_map_chain(std::string_view transfer, std::string_view primaries) {
  // The float steps the frames would take: linear light with 100 nits as 1.0, BT.709
  // primaries, then Hable's curve on the brightest component, so hues hold.
  return "zscale=min=gbr:rin=full:tin=" + std::string(transfer) + ":pin=" + std::string(primaries) +
         ":t=linear:p=bt709:npl=100,format=gbrpf32le,tonemap=tonemap=hable:desat=0";
}

std::string project_tone_map_chain(std::string_view transfer, std::string_view primaries, std::string_view matrix) {
  // Back to the Y'CbCr that MLT decoded with BT.709's coefficients (16 bits hold it
  // whole), then decoded as the clip's own matrix says; the tone mapping follows, and
  // BT.709's curve as the shots' final zscale puts it on.
  return "zscale=min=gbr:rin=full:m=bt709:r=full,format=yuv444p16le,zscale=min=" + std::string(matrix) +
         ":rin=full:m=gbr:r=full,format=gbrpf32le," + tone_map_chain(transfer, primaries) +
         ",zscale=tin=linear:pin=bt709:t=bt709:p=bt709,format=gbrpf32le";
}

std::string tone_map_lattice(int size) {
  const auto side = static_cast<std::size_t>(size);
  const std::size_t points = side * side * side;
  std::vector<float> planes(3 * points);  // G, B, R, as gbrp orders them
  float* green = planes.data();
  float* blue = green + points;
  float* red = blue + points;
  const float step = 1.0f / static_cast<float>(size - 1);
  std::size_t i = 0;
  for (int b = 0; b < size; ++b)
    for (int g = 0; g < size; ++g)
      for (int r = 0; r < size; ++r, ++i) {
        red[i] = static_cast<float>(r) * step;
        green[i] = static_cast<float>(g) * step;
        blue[i] = static_cast<float>(b) * step;
      }
  return std::string(reinterpret_cast<const char*>(planes.data()), planes.size() * sizeof(float));
}

std::expected<std::string, std::string> cube_text(std::string_view mapped, int size, bool clipped) {
  const auto side = static_cast<std::size_t>(size);
  const std::size_t points = side * side * side;
  if (mapped.size() != 3 * points * sizeof(float))
    return std::unexpected("ffmpeg wrote " + std::to_string(mapped.size()) + " bytes of tone mapping, not " +
                           std::to_string(3 * points * sizeof(float)));
  std::vector<float> planes(3 * points);
  std::memcpy(planes.data(), mapped.data(), mapped.size());
  const float* green = planes.data();
  const float* blue = green + points;
  const float* red = blue + points;
  std::string text = "LUT_3D_SIZE " + std::to_string(size) + "\n";
  text.reserve(text.size() + points * 32);
  for (std::size_t i = 0; i < points; ++i) {
    for (float value : {red[i], green[i], blue[i]}) {
      if (!std::isfinite(value)) return std::unexpected("ffmpeg's tone mapping gave a value that is not a number");
      append_number(text, clipped ? std::clamp(value, 0.0f, 1.0f) : value);
      text += ' ';
    }
    text.back() = '\n';
  }
  return text;
}

std::string filter_graph_value(std::string_view value) {
  return escaped(escaped(value, "\\':"), "\\'[],;");
}

ToneMapLuts::~ToneMapLuts() {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  live_children().forget_scratch(folder_);
}

std::filesystem::path temporary_folder() {
  const char* chosen = std::getenv("TMPDIR");
  return chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen) : std::filesystem::path("/tmp");
}

std::expected<void, std::string> ToneMapLuts::make_folder() {
  std::filesystem::path base = temporary_folder();
  std::error_code error;
  if (const std::filesystem::path absolute = std::filesystem::absolute(base, error); !error) base = absolute;
  // mkdtemp says itself when the folder is missing, not a folder or not writable.
  std::string pattern = (base / "kadrel-tone-maps-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(temporary_folder_fault(base, last_os_error()));
  // The lattice is the same for every signal: written once, with the folder.
  const std::filesystem::path folder = pattern;
  if (auto written = write_file(folder / LATTICE_FILE, tone_map_lattice(TONE_MAP_LATTICE)); !written) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return std::unexpected(temporary_folder_fault(base, written.error()));
  }
  base_ = base;
  folder_ = folder;
  // A stop signal ends the process without running this object's destructor.
  live_children().keep_scratch(folder_);
  return {};
}

namespace {

// FFmpeg's output for the lattice in `folder` through `chain`, as a .cube text.
std::expected<std::string, std::string> bake(const ToolRunner& tools, const std::filesystem::path& folder,
                                             const std::string& chain, bool clipped) {
  const std::filesystem::path lattice = folder / LATTICE_FILE;
  auto command = tools.ffmpeg_command();
  if (!command) return std::unexpected(std::move(command.error()));
  const std::string size = std::to_string(TONE_MAP_LATTICE * TONE_MAP_LATTICE) + "x" + std::to_string(TONE_MAP_LATTICE);
  command->arguments.insert(command->arguments.end(),
                            {"-f", "rawvideo", "-pix_fmt", "gbrpf32le", "-s", size, "-i", lattice.string(), "-vf",
                             chain, "-f", "rawvideo", "-pix_fmt", "gbrpf32le", "pipe:1"});
  // The lattice lies in this run's own folder: known by its content.
  auto mapped = run_tool(tools, *command, {.by_content = {{lattice, lattice.string()}}});
  if (!mapped) return std::unexpected(std::move(mapped.error()));
  return cube_text(*mapped, TONE_MAP_LATTICE, clipped);
}

}  // namespace

std::expected<ToneMapLuts::Signal*, std::string> ToneMapLuts::signal_entry(std::map<std::string, Signal>& table,
                                                                          const std::string& name,
                                                                          std::filesystem::path& folder,
                                                                          std::filesystem::path& base) {
  const std::lock_guard lock(mutex_);
  if (folder_.empty())
    if (auto made = make_folder(); !made) return std::unexpected(std::move(made.error()));
  folder = folder_;
  base = base_;
  return &table[name];
}

std::expected<std::filesystem::path, std::string> ToneMapLuts::lut(const ToolRunner& tools,
                                                                   std::string_view transfer,
                                                                   std::string_view primaries) {
  const std::string name = std::string(transfer) + "-" + std::string(primaries);
  std::filesystem::path folder, base;
  auto signal = signal_entry(signals_, name, folder, base);
  if (!signal) return std::unexpected(std::move(signal.error()));
  // Only callers for this signal wait here; a failed bake leaves the file empty for the next one to try.
  const std::lock_guard baking((*signal)->bake);
  if (!(*signal)->file.empty()) return (*signal)->file;
  auto text = bake(tools, folder, tone_map_chain(transfer, primaries), false);
  if (!text) return std::unexpected(std::move(text.error()));
  std::filesystem::path file = folder / (name + ".cube");
  if (auto written = write_file(file, *text); !written)
    return std::unexpected(temporary_folder_fault(base, written.error()));
  (*signal)->file = file;
  return file;
}

std::expected<std::filesystem::path, std::string> ToneMapLuts::project_lut(const ToolRunner& tools,
                                                                           std::string_view transfer,
                                                                           std::string_view primaries,
                                                                           std::string_view matrix) {
  if (project_folder_.empty()) return std::unexpected(NO_PROJECT_TABLES);
  const std::string name = std::string(transfer) + "-" + std::string(primaries) + "-" + std::string(matrix);
  std::filesystem::path folder, base;
  auto signal = signal_entry(project_signals_, name, folder, base);
  if (!signal) return std::unexpected(std::move(signal.error()));
  const std::lock_guard baking((*signal)->bake);
  if (!(*signal)->file.empty()) return (*signal)->file;
  auto text = bake(tools, folder, project_tone_map_chain(transfer, primaries, matrix), true);
  if (!text) return std::unexpected(std::move(text.error()));
  {
    // The run's folder for the tables is made once, whichever signal comes first.
    const std::lock_guard lock(mutex_);
    if (!status_no_follow(project_folder_))
      if (auto made = create_folder(project_folder_); !made) return std::unexpected(std::move(made.error()));
  }
  std::filesystem::path file = project_folder_ / (name + ".cube");
  if (auto written = write_new_file(file, *text); !written) return std::unexpected(std::move(written.error()));
  (*signal)->file = file;
  return file;
}

}  // namespace kadrel
