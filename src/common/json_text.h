#pragma once
// The one JSON writer of the program. Objects list members in ascending byte
// order of names (nlohmann::json's std::map does that), non-ASCII and "/" are
// written as they are, integers plainly and other numbers with json_number of
// number_text.h ("2.0", "0.35", "0.00001").
#include <expected>
#include <string_view>

#include <nlohmann/json.hpp>
#include <string>

namespace kadrel {

/// Two-space indented JSON, each element and member on its own line, "[]" and
/// "{}" for empty containers, no line feed after the last bracket.
std::string json_pretty(const nlohmann::json& value);

/// JSON without any white space between tokens.
std::string json_compact(const nlohmann::json& value);

/// Parses one JSON value (white space may follow); the reader's message on error.
std::expected<nlohmann::json, std::string> json_parse(std::string_view text);

}  // namespace kadrel
