#pragma once
// UTF-8 checks, lossy decoding, Unicode white-space trimming and lower-casing.
#include <cstddef>
#include <string>
#include <string_view>

namespace kadrel {

/// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// The bytes as UTF-8 text, each maximal invalid sequence replaced by U+FFFD.
std::string decode_lossy(std::string_view bytes);

/// True for the code points with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

/// The text without leading and trailing Unicode White_Space. Expects valid UTF-8.
std::string_view trim_unicode(std::string_view text);
/// The text without trailing Unicode White_Space only. Expects valid UTF-8.
std::string_view trim_unicode_end(std::string_view text);

/// The full Unicode lower-case mapping of valid UTF-8 text (ICU, root locale).
std::string lowercase_full(std::string_view text);

/// The last `count` Unicode scalar values of valid UTF-8 text (all of it when shorter).
std::string_view last_scalars(std::string_view text, std::size_t count);

/// Decodes the scalar value starting at byte `pos` of valid UTF-8 text and
/// advances `pos` past it.
char32_t next_scalar(std::string_view text, std::size_t& pos);

}  // namespace kadrel
