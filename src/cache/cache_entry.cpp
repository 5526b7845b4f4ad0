#include "cache/cache_entry.h"

#include <charconv>
#include <optional>

#include "cache/digest.h"
#include "system/file_copy.h"

namespace kadrel {
namespace {

constexpr std::string_view ENTRY_MAGIC = "kadrel cache entry 1\n";
constexpr std::string_view PART_WORD = "part ";
constexpr std::string_view END_WORD = "end ";
constexpr const char* HEADER_TOO_LONG = "The cache entry has too many parts for its header";
// Parts are read and digested in pieces of this size.
constexpr std::size_t READ_PIECE = std::size_t{1} << 20;

std::uint64_t block_after(std::uint64_t end) { return (end + ENTRY_BLOCK - 1) / ENTRY_BLOCK * ENTRY_BLOCK; }

bool valid_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

std::optional<std::uint64_t> read_number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The next space-separated word of `line`, taken off its front.
std::string_view next_word(std::string_view& line) {
  const std::size_t space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
  return word;
}

// Copies (or, for memory, writes) one part to `entry` at `at`, digesting it on the way.
std::expected<std::string, std::string> write_part(int entry, std::uint64_t at, const EntrySource& part) {
  Sha256 digest;
  if (part.file < 0) {
    digest.update(part.bytes);
    if (auto written = write_all_at(entry, at, part.bytes); !written) return std::unexpected(written.error());
    return digest.hex_digest();
  }
  std::string piece(READ_PIECE, '\0');
  for (std::uint64_t done = 0; done < part.size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(READ_PIECE, part.size - done));
    auto got = read_at(part.file, part.offset + done, std::span<char>(piece.data(), want));
    if (!got) return std::unexpected(got.error());
    if (*got == 0) return std::unexpected(SOURCE_ENDED_EARLY);
    const std::string_view bytes(piece.data(), *got);
    digest.update(bytes);
    if (auto written = write_all_at(entry, at + done, bytes); !written) return std::unexpected(written.error());
    done += *got;
  }
  return digest.hex_digest();
}

std::uint64_t source_size(const EntrySource& part) { return part.file < 0 ? part.bytes.size() : part.size; }

}  // namespace

std::expected<std::uint64_t, std::string> write_entry(int entry, std::span<const EntrySource> parts) {
  std::string header(ENTRY_MAGIC);
  std::uint64_t end = ENTRY_BLOCK;
  for (const EntrySource& part : parts) {
    const std::uint64_t size = source_size(part);
    // An empty part takes no place; every other one starts on a block boundary.
    const std::uint64_t at = size == 0 ? 0 : block_after(end);
    std::string digest;
    if (size == 0) {
      digest = sha256_hex("");
    } else {
      auto written = write_part(entry, at, part);
      if (!written) return std::unexpected(written.error());
      digest = std::move(*written);
      end = at + size;
    }
    header += std::string(PART_WORD) + part.name + " " + std::to_string(at) + " " + std::to_string(size) + " " +
              digest + "\n";
  }
  header += std::string(END_WORD) + sha256_hex(header) + "\n";
  if (header.size() > ENTRY_BLOCK) return std::unexpected(std::string(HEADER_TOO_LONG));
  // Written last: until every part is in, the file has no header that could check out.
  header.resize(ENTRY_BLOCK, '\n');
  if (auto written = write_all_at(entry, 0, header); !written) return std::unexpected(written.error());
  return end;
}

std::expected<StoredEntry, EntryFailure> StoredEntry::open(const std::filesystem::path& path) {
  auto file = open_for_reading(path);
  if (!file) return std::unexpected(EntryFailure{false, std::move(file.error()), {}});
  auto version = file_version(file->get());
  if (!version) return std::unexpected(EntryFailure{false, std::move(version.error()), {}});
  const EntryFailure damaged{true, ENTRY_DAMAGED, *version};

  std::string header(ENTRY_BLOCK, '\0');
  auto got = read_at(file->get(), 0, std::span<char>(header.data(), header.size()));
  if (!got) return std::unexpected(EntryFailure{false, std::move(got.error()), {}});
  if (*got != ENTRY_BLOCK || !header.starts_with(ENTRY_MAGIC)) return std::unexpected(damaged);

  StoredEntry entry;
  std::uint64_t end = ENTRY_BLOCK;
  std::vector<std::string> digests;
  std::size_t at = ENTRY_MAGIC.size();
  for (;;) {
    const std::size_t line_end = header.find('\n', at);
    if (line_end == std::string::npos) return std::unexpected(damaged);
    std::string_view line(header.data() + at, line_end - at);
    if (line.starts_with(END_WORD)) {
      line.remove_prefix(END_WORD.size());
      if (line != sha256_hex(std::string_view(header.data(), at))) return std::unexpected(damaged);
      break;
    }
    if (!line.starts_with(PART_WORD)) return std::unexpected(damaged);
    line.remove_prefix(PART_WORD.size());
    const std::string_view name = next_word(line);
    const auto offset = read_number(next_word(line));
    const auto size = read_number(next_word(line));
    const std::string_view digest = line;
    if (!valid_name(name) || !offset || !size || digest.size() != 64) return std::unexpected(damaged);
    if (*size > 0 &&
        (*offset < ENTRY_BLOCK || *offset % ENTRY_BLOCK != 0 || *offset < end || *size > UINT64_MAX - *offset))
      return std::unexpected(damaged);
    if (*size > 0) end = *offset + *size;
    entry.parts_.push_back({std::string(name), *size == 0 ? 0 : *offset, *size});
    digests.emplace_back(digest);
    at = line_end + 1;
  }
  if (version->size != end) return std::unexpected(damaged);

  std::string piece(READ_PIECE, '\0');
  for (std::size_t i = 0; i < entry.parts_.size(); ++i) {
    const Part& part = entry.parts_[i];
    Sha256 digest;
    for (std::uint64_t done = 0; done < part.size;) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(READ_PIECE, part.size - done));
      auto read = read_at(file->get(), part.offset + done, std::span<char>(piece.data(), want));
      if (!read) return std::unexpected(EntryFailure{false, std::move(read.error()), {}});
      if (*read != want) return std::unexpected(damaged);
      digest.update(std::string_view(piece.data(), *read));
      done += *read;
    }
    if (digest.hex_digest() != digests[i]) return std::unexpected(damaged);
  }
  entry.file_ = std::move(*file);
  entry.version_ = *version;
  return entry;
}

const StoredEntry::Part* StoredEntry::find(std::string_view name) const {
  for (const Part& part : parts_)
    if (part.name == name) return &part;
  return nullptr;
}

bool StoredEntry::has(std::string_view name) const { return find(name) != nullptr; }

std::expected<std::string, std::string> StoredEntry::read(std::string_view name) const {
  const Part* part = find(name);
  if (part == nullptr || part->size == 0) return std::string();
  std::string bytes(static_cast<std::size_t>(part->size), '\0');
  auto got = read_at(file_.get(), part->offset, std::span<char>(bytes.data(), bytes.size()));
  if (!got) return std::unexpected(std::move(got.error()));
  if (*got != bytes.size()) return std::unexpected(std::string(SOURCE_ENDED_EARLY));
  return bytes;
}

std::expected<void, std::string> StoredEntry::copy_to(std::string_view name, int to) const {
  const Part* part = find(name);
  if (part == nullptr || part->size == 0) return {};
  return copy_file_bytes(file_.get(), part->offset, part->size, to);
}

void StoredEntry::mark_used() const {
  // Only the order of eviction depends on it; an entry that cannot be marked is just evicted sooner.
  (void)mark_modified_now(file_.get());
}

}  // namespace kadrel
