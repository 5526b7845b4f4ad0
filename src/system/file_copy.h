#pragma once
// Bytes copied from one open file into another. Linux copies inside the kernel
// with copy_file_range, which also shares the blocks where the file system can
// (a reflink on Btrfs or XFS), so nothing passes through this process
// (file_copy_linux.cpp); elsewhere, and where the kernel will not, the bytes are
// read and written (file_copy_posix.cpp, copy_by_reading).
#include <cstdint>
#include <expected>
#include <string>

namespace kadrel {

/// The message when the source ends before the bytes asked for.
inline constexpr const char* SOURCE_ENDED_EARLY = "The file ended before all of its bytes were copied";

/// Copies `size` bytes of `from`, starting at `offset` (its own position is not
/// used or moved), to `to` at its position, which moves on as a write's would.
/// The system's error text, or SOURCE_ENDED_EARLY, on failure; part of the bytes
/// may have been written then.
std::expected<void, std::string> copy_file_bytes(int from, std::uint64_t offset, std::uint64_t size, int to);

/// copy_file_bytes by reading and writing, on every system.
std::expected<void, std::string> copy_by_reading(int from, std::uint64_t offset, std::uint64_t size, int to);

}  // namespace kadrel
