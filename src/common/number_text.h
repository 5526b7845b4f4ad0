#pragma once
// Numbers as text, always through std::to_chars so a double reads back unchanged.
#include <span>
#include <string>

namespace kadrel {

/// The form FFmpeg is given: shortest round-trip decimal, no exponent, no ".0"
/// on whole numbers (120 -> "120", 33.4 -> "33.4").
std::string ffmpeg_number(double value);

/// The run records' number form: shortest round-trip decimal that always has a
/// fraction ("2.0", "0.35"); exponent form below 1e-4 and from 1e16 ("1e-5", "1e16").
std::string record_number(double value);

/// The JSON form of a non-integer number: shortest round-trip decimal that always
/// has a fraction and never an exponent ("2.5", "0.0", "0.00001").
std::string json_number(double value);

/// "[" numbers in the record form joined by ", " "]"; "[]" when empty.
std::string number_list(std::span<const double> values);

/// Fixed-point with exactly `decimals` digits after the point, correctly rounded
/// from the double's exact value ("-" only for negative values).
std::string fixed_decimals(double value, int decimals);

}  // namespace kadrel
