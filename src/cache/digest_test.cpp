#include "cache/digest.h"

#include <gtest/gtest.h>

namespace kadrel {
namespace {

TEST(Digest, KnownMessages) {
  struct Row {
    std::string message;
    const char* digest;
  };
  const Row rows[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the padding needs a block of its own.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (Sha256Engine engine : {Sha256Engine::Fastest, Sha256Engine::Portable}) {
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      Sha256 digest(engine);
      digest.update(rows[i].message);
      EXPECT_EQ(digest.hex_digest(), rows[i].digest) << "row " << i << (engine == Sha256Engine::Portable ? ", portable" : "");
    }
  }
}

TEST(Digest, PiecesGiveTheDigestOfTheWhole) {
  std::string message;
  for (int i = 0; i < 300; ++i) message += static_cast<char>(i * 7);
  const std::string whole = sha256_hex(message);
  for (std::size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
    Sha256 digest;
    for (std::size_t at = 0; at < message.size(); at += piece)
      digest.update(std::string_view(message).substr(at, piece));
    EXPECT_EQ(digest.hex_digest(), whole) << "pieces of " << piece;
  }
}

// The processor's instructions and the plain C++ agree on every length, one block
// at a time or many at once.
TEST(Digest, BothEnginesAgree) {
  std::string message;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 5000; ++i) {
    seed = seed * 1103515245u + 12345u;
    message += static_cast<char>(seed >> 24);
  }
  for (std::size_t length = 0; length <= message.size(); length += length < 200 ? 1 : 97) {
    Sha256 fastest(Sha256Engine::Fastest), portable(Sha256Engine::Portable);
    fastest.update(std::string_view(message).substr(0, length));
    portable.update(std::string_view(message).substr(0, length));
    EXPECT_EQ(fastest.hex_digest(), portable.hex_digest()) << length << " bytes";
  }
}

}  // namespace
}  // namespace kadrel
