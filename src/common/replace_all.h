#pragma once
// Plain substring replacement, for texts whose markers are fixed byte strings.
#include <cstddef>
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

}  // namespace kadrel
