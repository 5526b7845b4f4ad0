#pragma once
// The tools a run of the program uses: FFmpeg where the program looks for it, with
// the cache of finished work the environment asks for.
#include <expected>
#include <string>

#include "cache/cache_settings.h"
#include "media/tool_runner.h"

namespace kadrel {

/// FFmpeg in the default folders with the cache that `environment` sets
/// (cache_settings), or none when it is off. BAD_CACHE_SWITCH or BAD_CACHE_LIMIT
/// for a setting it cannot read.
std::expected<ToolRunner, std::string> program_tools(const EnvironmentLookup& environment = process_environment);

}  // namespace kadrel
