#include "media/loudness.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"
#include "common/parse_number.h"
#include "copy/draft_copy.h"

namespace kadrel {

static_assert(TARGET_LOUDNESS_LUFS == -14.0, "SOUND_LEVELLED_NOTE names the target");

namespace {

// Every key ebur128 injects starts so.
constexpr std::string_view LOUDNESS_KEY_PREFIX = "lavfi.r128.";

// The oversampling that lets a sample-peak limiter see the peaks between samples:
// four times the drafts' 48 kHz, as BS.1770's true-peak meter does.
constexpr const char* OVERSAMPLED_RATE = "192000";
// The look-ahead: a peak is met by a gain already lowered over this long, so no
// click; and the recovery, slow enough that speech under a loud syllable does not pump.
constexpr const char* LIMITER_ATTACK_MS = "5";
constexpr const char* LIMITER_RELEASE_MS = "100";

// Gains go to FFmpeg, the project and the tests as text; a hundredth of a decibel is
// far below what anyone hears, and keeps that text short and the same everywhere.
double hundredths(double decibels) { return std::round(decibels * 100.0) / 100.0; }

// The value after "key=" when the line is that key's, else nothing.
std::optional<std::string_view> value_of(std::string_view line, std::string_view key) {
  if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') return std::nullopt;
  return line.substr(key.size() + 1);
}

}  // namespace

std::string loudness_meter(bool true_peak) {
  std::string meter = "ebur128=metadata=1";
  if (true_peak) meter += ":peak=true";
  meter += ",ametadata=print:key=" + std::string(INTEGRATED_KEY) + ":file=-:direct=1";
  if (true_peak) meter += ",ametadata=print:key=" + std::string(TRUE_PEAK_KEY) + ":file=-:direct=1";
  return meter;
}

std::expected<LoudnessReading, std::string> read_loudness(std::string_view output) {
  LoudnessReading reading;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    std::string_view line =
        output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? output.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (auto text = value_of(line, INTEGRATED_KEY)) {
      auto value = parse_decimal(*text);
      if (!value) return std::unexpected(value.error());
      reading.integrated_lufs = *value;
    } else if (auto peak = value_of(line, TRUE_PEAK_KEY)) {
      auto value = parse_decimal(*peak);
      if (!value) return std::unexpected(value.error());
      // Linear on full scale; silence is -inf dB.
      reading.true_peak_dbtp = 20.0 * std::log10(*value);
    }
  }
  return reading;
}

bool is_loudness_line(std::string_view line) { return line.starts_with(LOUDNESS_KEY_PREFIX); }

double shot_gain_db(const MediaInfo& clip) {
  if (!clip.has_audio || !clip.loudness || std::isnan(*clip.loudness)) return 0.0;
  return hundredths(std::min(TARGET_LOUDNESS_LUFS - *clip.loudness, MAXIMUM_BOOST_DB));
}

std::string gain_filter(double gain_db) {
  if (gain_db == 0.0) return {};
  return "volume=" + ffmpeg_number(gain_db) + "dB";
}

bool plan_has_sound(std::span<const MediaInfo> footage, std::span<const Shot> plan) {
  return std::ranges::any_of(plan, [&](const Shot& shot) { return footage[shot.clip].has_audio; });
}

double draft_gain_db(std::optional<double> measured) {
  // Written so that NaN counts as no reading.
  if (!measured || !(*measured > SILENCE_LUFS)) return 0.0;
  return hundredths(std::min(TARGET_LOUDNESS_LUFS - *measured, MAXIMUM_DRAFT_LIFT_DB));
}

double corrected_draft_gain_db(double gain_db, std::optional<double> limited) {
  if (!limited || !(*limited > SILENCE_LUFS)) return gain_db;
  const double miss = TARGET_LOUDNESS_LUFS - *limited;
  if (std::abs(miss) <= LOUDNESS_TOLERANCE_LU) return gain_db;
  return hundredths(std::min(gain_db + miss, MAXIMUM_DRAFT_LIFT_DB));
}

double gain_in_draft_db(double shot_gain_db, double draft_gain_db) {
  return hundredths(shot_gain_db + draft_gain_db);
}

bool limiter_engages(std::optional<double> true_peak_dbtp, double gain_db) {
  return true_peak_dbtp && *true_peak_dbtp + gain_db > LIMITER_CEILING_DBTP;
}

std::string draft_sound_filter(double gain_db) {
  std::string chain = gain_filter(gain_db);
  if (!chain.empty()) chain += ",";
  // latency=1 takes the look-ahead's delay back out and lets the held-back end
  // through, so the sound keeps its length and its place against the picture.
  chain += std::string("aresample=") + OVERSAMPLED_RATE + ",alimiter=limit=" + ffmpeg_number(LIMITER_CEILING_DBTP) +
           "dB:attack=" + LIMITER_ATTACK_MS + ":release=" + LIMITER_RELEASE_MS +
           ":level=disabled:latency=1,aresample=48000";
  return chain;
}

}  // namespace kadrel
