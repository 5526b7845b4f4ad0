#pragma once
// The drafts' sound at one level, as a sound editor sets it by hand. Every footage
// clip's integrated loudness (ITU-R BS.1770 / EBU R128, as FFmpeg's ebur128 measures
// it) is read during the scene scan, from the same decode. Each shot's sound gets the
// gain that brings its clip to the drafts' target, but never more than
// MAXIMUM_BOOST_DB: room tone and near-silence stay quiet instead of being raised
// into hiss, and a clip without sound stays silent. The joined sound is measured
// once more and brought to the target with one gain for the whole draft, which
// lowers as far as needed but raises only a little (MAXIMUM_DRAFT_LIFT_DB); where its
// peaks would then pass LIMITER_CEILING_DBTP, a true-peak limiter (look-ahead, on
// four times oversampled sound, so the peaks between samples are seen too) holds
// them under it before the AAC encode.
// Every value here is a plain function of the measurements, so the same inputs give
// the same commands and the same files.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "media/media_info.h"

namespace kadrel {

/// The integrated loudness every draft is brought to: what the short-video
/// platforms normalise their sound to.
inline constexpr double TARGET_LOUDNESS_LUFS = -14.0;
/// The most a shot's sound is raised to bring its clip to the target.
inline constexpr double MAXIMUM_BOOST_DB = 20.0;
/// The most the draft's own gain raises the joined sound: enough to make up what
/// quiet shots among loud ones and the limiter take from its loudness, too little
/// to lift a draft of room tone or near-silence towards the target.
inline constexpr double MAXIMUM_DRAFT_LIFT_DB = 3.0;
/// Where the limiter holds the true peaks. The AAC encode that follows adds up to
/// about a decibel on sharp transients, so the encoded draft stays under −1 dBTP.
inline constexpr double LIMITER_CEILING_DBTP = -2.5;
/// What ebur128 reports for silence: every block under its absolute gate.
inline constexpr double SILENCE_LUFS = -70.0;
/// How far the limited draft may land from the target before its gain is set again.
inline constexpr double LOUDNESS_TOLERANCE_LU = 0.5;

/// The keys ebur128 injects (metadata=1) for the integrated loudness in LUFS and
/// the true peak over all channels (linear, 1 meaning full scale).
inline constexpr std::string_view INTEGRATED_KEY = "lavfi.r128.I";
inline constexpr std::string_view TRUE_PEAK_KEY = "lavfi.r128.true_peak";

/// Audio filters that measure what passes through and print it on standard output:
/// ebur128's running integrated loudness (and true peak, when asked) every 100 ms,
/// each reading a "frame:… pts_time:…" line followed by "key=value". The printers
/// write unbuffered, so their lines stay whole beside another printer's on the same
/// output in the same filter graph.
std::string loudness_meter(bool true_peak);

/// What a loudness meter printed.
struct LoudnessReading {
  std::optional<double> integrated_lufs;  ///< the last reading; none when nothing was measured
  std::optional<double> true_peak_dbtp;   ///< the last reading, in dB; none when not asked or not measured
};

/// The last INTEGRATED_KEY and TRUE_PEAK_KEY values in the output (other lines are
/// left alone; "\r\n" tolerated). The float parse message for a value that is not a number.
std::expected<LoudnessReading, std::string> read_loudness(std::string_view output);

/// True when a line of printed metadata is a reading of ebur128's (INTEGRATED_KEY,
/// TRUE_PEAK_KEY or any other lavfi.r128 key).
bool is_loudness_line(std::string_view line);

/// The gain for a shot of this clip, in dB rounded to a hundredth: the target less
/// the clip's loudness, at most MAXIMUM_BOOST_DB (also for silence and -inf);
/// 0 for a clip without sound or without a reading.
double shot_gain_db(const MediaInfo& clip);

/// "volume=<gain>dB", or nothing for a gain of 0.
std::string gain_filter(double gain_db);

/// True when any shot of the plan comes from a clip with sound. Every shot's clip
/// must index `footage`.
bool plan_has_sound(std::span<const MediaInfo> footage, std::span<const Shot> plan);

/// The gain for a whole joined draft measured at `measured` LUFS, in dB rounded to
/// a hundredth: what brings it to the target, but no more than MAXIMUM_DRAFT_LIFT_DB
/// up. 0 for silence (SILENCE_LUFS and below) and for no reading.
double draft_gain_db(std::optional<double> measured);

/// The draft gain once more, after the gain and the limiter were measured to give
/// `limited` LUFS: unchanged within LOUDNESS_TOLERANCE_LU of the target, else moved
/// by the difference, still no more than MAXIMUM_DRAFT_LIFT_DB up.
double corrected_draft_gain_db(double gain_db, std::optional<double> limited);

/// A shot's whole gain in the draft: its clip's and the draft's, rounded to a hundredth.
double gain_in_draft_db(double shot_gain_db, double draft_gain_db);

/// True when a draft whose true peak was `true_peak_dbtp` would reach the limiter
/// after `gain_db`.
bool limiter_engages(std::optional<double> true_peak_dbtp, double gain_db);

/// The audio filters of the joined sound: the draft's gain, then the true-peak
/// limiter (upsampled to 192 kHz, look-ahead limited under LIMITER_CEILING_DBTP
/// with its delay taken back out, and resampled to 48 kHz), same length, same timing.
std::string draft_sound_filter(double gain_db);

}  // namespace kadrel
