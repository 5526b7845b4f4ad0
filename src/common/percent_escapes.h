#pragma once
// Percent escapes of URLs ("%2F" for "/"), read back into bytes.
#include <optional>
#include <string>
#include <string_view>

namespace kadrel {

/// `text` with every "%XX" (two hex digits, either case) replaced by its byte;
/// nothing when a "%" is not followed by two hex digits.
std::optional<std::string> percent_decoded(std::string_view text);

}  // namespace kadrel
