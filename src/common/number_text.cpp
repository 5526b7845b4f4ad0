#include "common/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace kadrel {
namespace {

std::string chars(double value, std::chars_format format) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
  return std::string(buffer, result.ptr);
}

std::string shortest(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string ffmpeg_number(double value) {
  // Fixed notation with the fewest digits that still read back as the same double.
  return chars(value, std::chars_format::fixed);
}

std::string record_number(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "inf" : "-inf");
  const double magnitude = std::fabs(value);
  if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
    // Shortest scientific form, written "1e-5" rather than "1e-05".
    std::string text = chars(value, std::chars_format::scientific);
    auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    return mantissa + "e" + (negative ? "-" : "") + exponent;
  }
  std::string text = chars(value, std::chars_format::fixed);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string json_number(double value) {
  std::string text = chars(value, std::chars_format::fixed);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string number_list(std::span<const double> values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ", ";
    text += record_number(values[i]);
  }
  return text + "]";
}

std::string fixed_decimals(double value, int decimals) {
  // to_chars with a precision rounds correctly from the double's exact value.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return shortest(value);
  return std::string(buffer, result.ptr);
}

}  // namespace kadrel
