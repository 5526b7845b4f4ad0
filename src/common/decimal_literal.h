#pragma once
// The nearest double to a decimal literal, from whichever exact reader the
// standard library offers (decimal_literal_*.cpp, chosen when building).
#include <string_view>

namespace kadrel {

/// The double nearest to `literal` (ties to even): digits with an optional point
/// and an optional exponent, no sign, already checked to be well-formed. Values
/// past the double range read as infinity, values too small for it as zero.
double read_decimal_literal(std::string_view literal);

}  // namespace kadrel
