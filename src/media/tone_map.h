#pragma once
// HDR footage brought to SDR BT.709 through a 3D lookup table. FFmpeg's own float
// chain (zscale to linear light in BT.709 primaries, then tonemap) fills the table
// once per signal, on a lattice of the source's R'G'B' values; each shot looks its
// pixels up in it and zscale puts BT.709's curve and matrix on the result. Run on
// every frame at the canvas size, the float chain costs half again as much as the
// encode it feeds; the lookup a fraction of that.
//
// The table holds linear light, not BT.709's curve: the curve is so steep near black
// that straight lines between lattice points would miss the dark channels of
// saturated colours by a tenth of the range, where linear light between them is
// nearly straight. Values outside 0-1 (just outside BT.709's gamut, or above SDR
// white) stay in the table, so the lookup interpolates through them as the float
// chain would carry them.
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "media/tool_runner.h"

namespace kadrel {

//
// An MLT project can hold no float chain: its HDR producer gets a table of its own,
// baked from the same lattice through the same chain, for MLT's 8-bit lut3d. Its
// input is the R'G'B' that MLT decodes the clip to, with BT.709's coefficients as
// the project tells it (force_colorspace: Debian's MLT 7.12 reads BT.2020 with
// BT.601's, later versions with BT.2020's, and every version honours a named one);
// its output is already on BT.709's curve, clipped to 0-1, as the draft's shots are.
// That table stays in the run folder beside the projects, which name it by a
// relative path.

/// Lattice points along each axis of a tone-mapping table (the usual .cube size).
inline constexpr int TONE_MAP_LATTICE = 33;

/// Why the tables could not be made or written where they live: the temporary
/// folder, then the system's text.
inline constexpr const char* TEMPORARY_FOLDER_FAULT = "The temporary folder {} (TMPDIR chooses it): {}";

/// The system's temporary folder: TMPDIR when it is set and not empty, else /tmp.
std::filesystem::path temporary_folder();

/// The folder inside the run folder that keeps the projects' tables.
inline constexpr std::string_view PROJECT_TONE_MAP_FOLDER = "Tone maps";
/// What the projects tell MLT to decode an HDR clip with: BT.709's coefficients.
inline constexpr std::string_view PROJECT_DECODE_COLORSPACE = "709";

/// The chain FFmpeg applies to the lattice: full-range R'G'B' in `transfer` and
/// `primaries` (zscale's names) tone-mapped to float linear light in BT.709
/// primaries, 1.0 being SDR white. Pure.
std::string tone_map_chain(std::string_view transfer, std::string_view primaries);

/// The lattice as FFmpeg reads it with -f rawvideo -pix_fmt gbrpf32le: an image of
/// size² × size points, red varying fastest, then green, then blue, each plane of
/// native floats. Pure.
std::string tone_map_lattice(int size);

/// The chain FFmpeg applies to the lattice for a project's table: the lattice read as
/// the R'G'B' MLT decodes with BT.709's coefficients, taken back to Y'CbCr and decoded
/// with the clip's own `matrix`, then tone_map_chain, then BT.709's curve. Pure.
std::string project_tone_map_chain(std::string_view transfer, std::string_view primaries, std::string_view matrix);

/// The .cube text for the lattice's mapped points, `mapped` being FFmpeg's gbrpf32le
/// output for tone_map_lattice(size), with values clipped to 0-1 when `clipped`; an
/// error when its length does not fit or a value is not a number.
std::expected<std::string, std::string> cube_text(std::string_view mapped, int size, bool clipped = false);

/// `value` escaped twice, as a filter's option value inside a filter graph: first
/// for the filter's own options (\ ' :), then for the graph ([ ] , ; and those again).
std::string filter_graph_value(std::string_view value);

/// The tone-mapping tables of one or more runs, baked on first use into a private
/// folder under temporary_folder(), which goes with the object (or, when a stop
/// signal ends the process, with the stop: ChildRegistry::remove_scratch).
/// Thread-safe: callers asking at once for the same signal wait for one bake;
/// a bake for one signal never holds up a caller asking for another.
class ToneMapLuts {
 public:
  /// Tables for MLT projects go to `project_folder`, made when the first is baked
  /// and left in place; none can be baked without it.
  explicit ToneMapLuts(std::filesystem::path project_folder = {}) : project_folder_(std::move(project_folder)) {}
  ToneMapLuts(const ToneMapLuts&) = delete;
  ToneMapLuts& operator=(const ToneMapLuts&) = delete;
  ~ToneMapLuts();

  /// The table file for the signal, baked with `tools`' ffmpeg the first time.
  /// A tool's "{} failed: {}", or TEMPORARY_FOLDER_FAULT when the folder or a file
  /// in it cannot be made; a later call tries again.
  std::expected<std::filesystem::path, std::string> lut(const ToolRunner& tools, std::string_view transfer,
                                                        std::string_view primaries);

  /// The signal's table for MLT projects, for clips of that Y'CbCr `matrix`, in the
  /// project folder, baked the first time: the same failures, or NO_PROJECT_TABLES.
  std::expected<std::filesystem::path, std::string> project_lut(const ToolRunner& tools, std::string_view transfer,
                                                                std::string_view primaries, std::string_view matrix);

 private:
  /// One signal's table: its lock is held across the signal's bake.
  struct Signal {
    std::mutex bake;
    std::filesystem::path file;  ///< empty until baked
  };

  std::expected<void, std::string> make_folder();
  /// The scratch folder (made on first use) and the temporary folder it lies in,
  /// and the signal's entry in `table`, under the object's lock.
  std::expected<Signal*, std::string> signal_entry(std::map<std::string, Signal>& table, const std::string& name,
                                                   std::filesystem::path& folder, std::filesystem::path& base);

  std::mutex mutex_;  ///< guards base_, folder_ and the two maps, never held across a bake
  std::filesystem::path base_;    ///< the temporary folder folder_ was made in
  std::filesystem::path folder_;  ///< empty until the first bake; holds the lattice and the tables
  std::map<std::string, Signal> signals_;          ///< by "transfer-primaries"; entries stay where they are
  const std::filesystem::path project_folder_;
  std::map<std::string, Signal> project_signals_;  ///< by "transfer-primaries-matrix"
};

inline constexpr const char* NO_PROJECT_TABLES = "No folder was given for the projects' tone-mapping tables";

}  // namespace kadrel
