#pragma once
// SHA-256 (FIPS 180-4), the cache's name for a key and its check on every stored
// part: a file that was cut short or damaged on disk no longer matches its digest.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kadrel {

/// How the blocks are worked: with the processor's own SHA instructions where it has
/// them (x86 SHA extensions), else in plain C++; Portable always in plain C++. Both
/// give the same digests.
enum class Sha256Engine { Fastest, Portable };

/// A running SHA-256: feed bytes in any pieces, then read the digest once.
class Sha256 {
 public:
  explicit Sha256(Sha256Engine engine = Sha256Engine::Fastest);
  void update(std::string_view bytes);
  /// The digest as 64 lower-case hexadecimal digits; the object is spent after it.
  std::string hex_digest();

  using Compress = void (*)(std::array<std::uint32_t, 8>& state, const unsigned char* blocks, std::size_t count);

 private:
  Compress compress_;
  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t total_bytes_ = 0;
};

/// The SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace kadrel
