#pragma once
// Files built into the program by kadrel_embed(TARGET SYMBOL FILE) (cmake/embed.cmake).
#include <cstddef>
#include <string_view>

/// Declares the bytes kadrel_embed built in as SYMBOL and their count as SYMBOL_size.
/// Use at namespace scope.
#define KADREL_EMBEDDED(symbol)              \
  extern "C" const unsigned char symbol[]; \
  extern "C" const std::size_t symbol##_size

namespace kadrel {

/// The embedded bytes as one view; they live for the whole program.
inline std::string_view embedded_bytes(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

}  // namespace kadrel
