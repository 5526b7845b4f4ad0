#pragma once
// A tool command answered from the cache of finished work when the same tool ran
// it before on the same files: the key is the whole command as built (with the
// names of the files it writes taken out), which file each input is and its
// version, the content of inputs that live in a run's own place (and of a standard
// input read from a file), and the tool's own identity. A hit puts the outputs in
// place exactly as the tool would have: each output file created new with the
// stored bytes, the stored standard output
// captured or written at the given descriptor's position. What a hit cannot put
// in place (an output that exists, a full disk) undoes what it did and runs the
// tool instead, so a run sees the tool's own outcome and messages.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "system/child_door.h"

namespace kadrel {

class WorkCache;

/// A file a command reads whose path differs from run to run (a scratch table, a
/// run's own shots): known by its content, and `text` (how the path is written in
/// the arguments; empty when the command finds the file by itself) left out of the key.
struct ContentInput {
  std::filesystem::path path;
  std::string text;
};

/// What a command reads and writes besides its arguments and standard streams.
struct ToolFiles {
  std::vector<std::filesystem::path> inputs;   ///< read; known by their path and version (system/files.h)
  std::vector<std::filesystem::path> outputs;  ///< created new; their paths are left out of the key
  std::vector<ContentInput> by_content;
  /// The command reads its standard input, a given descriptor on a regular file,
  /// from the descriptor's position to the file's end: known by those bytes.
  bool input_by_content = false;
  /// With input_by_content, those bytes' standard_input_digest where the caller has
  /// read it already (a file that several commands read in turn and nothing writes
  /// any more); read here when empty.
  std::string input_digest;
};

/// The digest by which a command's standard input known by its content is known:
/// of the bytes of `fd` (a regular file) from its position to its end. None when
/// they cannot be read.
std::optional<std::string> standard_input_digest(int fd);

/// Whether a finished run may be kept for later (it succeeded and lost nothing).
using KeepRun = std::function<bool(const ToolExit&)>;

/// A file changed this recently may change again within its time stamp's
/// granularity without its version showing it, so what a tool made of an input
/// known by its version is not kept (one known by its content is read again instead).
inline constexpr int SETTLING_SECONDS = 1;

/// The outcome of `command` as start_and_wait gives it, from `cache` when it holds
/// one for the same key, else by running it; a run that `keep` accepts is stored
/// when its inputs were settled and unchanged throughout. Without a cache, for a
/// command that reads its standard input (unless `files` knows it by its content)
/// or prints to the terminal, or when a file or the tool cannot be identified, it
/// is start_and_wait(command). Once the process has begun to stop: STOPPING, as a
/// start would give.
std::expected<ToolExit, std::string> reuse_or_start(WorkCache* cache, const ToolCommand& command,
                                                    const ToolFiles& files, const KeepRun& keep);

}  // namespace kadrel
