#pragma once
// Parsers for numbers read from tools and files, with the program's fixed messages.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kadrel {

inline constexpr const char* FLOAT_EMPTY = "cannot parse float from empty string";
inline constexpr const char* FLOAT_INVALID = "invalid float literal";
inline constexpr const char* INTEGER_EMPTY = "cannot parse integer from empty string";
inline constexpr const char* INTEGER_INVALID = "invalid digit found in string";
inline constexpr const char* INTEGER_TOO_LARGE = "number too large to fit in target type";

/// Parses the whole text as a decimal double: one optional sign, digits with an
/// optional point and exponent, or inf/infinity/nan in any case. No white space.
/// Returns FLOAT_EMPTY for "" and FLOAT_INVALID for anything else unreadable.
std::expected<double, std::string> parse_decimal(std::string_view text);

/// Parses the whole text as an unsigned 64-bit decimal: one optional "+", digits only.
/// Returns INTEGER_EMPTY, INTEGER_INVALID or INTEGER_TOO_LARGE on failure.
std::expected<std::uint64_t, std::string> parse_unsigned(std::string_view text);

}  // namespace kadrel
