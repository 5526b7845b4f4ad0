#include "run/run_tools.h"

#include <memory>

#include "cache/work_cache.h"

namespace kadrel {

std::expected<ToolRunner, std::string> program_tools(const EnvironmentLookup& environment) {
  auto settings = cache_settings(environment);
  if (!settings) return std::unexpected(std::move(settings.error()));
  std::shared_ptr<WorkCache> cache;
  if (*settings) cache = std::make_shared<WorkCache>(std::move(**settings));
  return ToolRunner(default_tool_folders(), std::move(cache));
}

}  // namespace kadrel
