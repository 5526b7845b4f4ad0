#pragma once
// Plain substring replacement, for texts whose markers are fixed byte strings,
// and the "{}" placeholders of the system's message templates.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kadrel {

/// The text with every occurrence of `from` (not empty) replaced by `to`, left to
/// right; the replacement is never searched again.
inline std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(from, start)) != std::string_view::npos; start = found + from.size()) {
    out.append(text.substr(start, found - start));
    out.append(to);
  }
  out.append(text.substr(start));
  return out;
}

/// The message template with each "{}" replaced by the next value, in order; a
/// placeholder without a value stays, a value without a placeholder is dropped.
inline std::string fill_placeholders(std::string_view pattern, std::initializer_list<std::string> values) {
  std::string text;
  auto value = values.begin();
  std::size_t start = 0;
  for (std::size_t at = pattern.find("{}"); at != std::string_view::npos && value != values.end();
       at = pattern.find("{}", start)) {
    text.append(pattern.substr(start, at - start));
    text.append(*value++);
    start = at + 2;
  }
  text.append(pattern.substr(start));
  return text;
}

}  // namespace kadrel
