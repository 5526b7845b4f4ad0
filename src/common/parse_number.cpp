#include "common/parse_number.h"

#include <cctype>
#include <limits>

#include "common/decimal_literal.h"

namespace kadrel {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

}  // namespace

std::expected<double, std::string> parse_decimal(std::string_view text) {
  if (text.empty()) return std::unexpected(FLOAT_EMPTY);
  std::string_view body = text;
  bool negative = false;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (equals_ignoring_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

  // Digits, an optional point with digits on at least one side, an optional exponent.
  size_t i = 0, digits = 0;
  while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
  }
  if (digits == 0) return std::unexpected(FLOAT_INVALID);
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::unexpected(FLOAT_INVALID);
  }
  if (i != body.size()) return std::unexpected(FLOAT_INVALID);

  const double value = read_decimal_literal(body);
  return negative ? -value : value;
}

std::expected<std::uint64_t, std::string> parse_unsigned(std::string_view text) {
  if (text.empty()) return std::unexpected(INTEGER_EMPTY);
  std::string_view digits = text;
  if (digits[0] == '+') {
    digits.remove_prefix(1);
    if (digits.empty()) return std::unexpected(INTEGER_INVALID);
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::unexpected(INTEGER_INVALID);
  }
  for (char c : digits) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
      return std::unexpected(INTEGER_TOO_LARGE);
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace kadrel
