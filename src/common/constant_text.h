#pragma once
// Texts assembled while the program is compiled: a message that spells out a
// number the program also computes with (such as the most clips a run takes) is
// built from that number, so the two cannot drift apart, and is still a constant
// with a fixed address like a string literal.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kadrel {

/// N bytes and a final NUL held in the object itself.
template <std::size_t N>
struct ConstantText {
  std::array<char, N + 1> bytes{};
  constexpr const char* c_str() const { return bytes.data(); }
  constexpr std::string_view view() const { return {bytes.data(), N}; }
};

/// The number in decimal digits, without sign or separators ("0", "24").
constexpr std::string decimal_digits(std::size_t number) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + number % 10));
    number /= 10;
  } while (number != 0);
  return digits;
}

/// The text that `make`, a lambda without captures returning a std::string,
/// builds at compile time.
template <class Make>
consteval auto constant_text(Make make) {
  constexpr std::size_t size = Make{}().size();
  ConstantText<size> text;
  const std::string made = make();
  for (std::size_t i = 0; i < size; ++i) text.bytes[i] = made[i];
  return text;
}

}  // namespace kadrel
