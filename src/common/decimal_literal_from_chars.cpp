// The standard library's floating-point from_chars, which rounds exactly.
#include <algorithm>
#include <charconv>
#include <limits>

#include "common/decimal_literal.h"

namespace kadrel {
namespace {

// Whether a well-formed, non-zero decimal literal is below 1 in magnitude: the
// power of ten of its first significant digit, exponent included, is negative.
// Only the sign matters, so long exponents saturate.
bool below_one(std::string_view literal) {
  const std::size_t e = literal.find_first_of("eE");
  const std::string_view mantissa = literal.substr(0, e);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return true;
  constexpr long long LIMIT = 1'000'000'000'000'000LL;
  long long power = first < point ? static_cast<long long>(point - first) - 1
                                  : -static_cast<long long>(first - point);
  if (e != std::string_view::npos) {
    std::string_view exponent = literal.substr(e + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.remove_prefix(1);
    long long magnitude = 0;
    for (char c : exponent) magnitude = std::min(LIMIT, magnitude * 10 + (c - '0'));
    power += negative ? -magnitude : magnitude;
  }
  return power < 0;
}

}  // namespace

double read_decimal_literal(std::string_view literal) {
  double value = 0;
  const auto result =
      std::from_chars(literal.data(), literal.data() + literal.size(), value, std::chars_format::general);
  // from_chars refuses values past the double range; they read as infinity or zero.
  if (result.ec == std::errc::result_out_of_range)
    return below_one(literal) ? 0.0 : std::numeric_limits<double>::infinity();
  return value;
}

}  // namespace kadrel
