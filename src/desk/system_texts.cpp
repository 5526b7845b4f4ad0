#include "desk/system_texts.h"

namespace kadrel::desk {

static_assert([] {
  for (std::size_t i = 0; i < SYSTEM_TEXTS.size(); ++i) {
    if (static_cast<std::size_t>(SYSTEM_TEXTS[i].id) != i) return false;
  }
  return true;
}(), "SYSTEM_TEXTS lists its rows in the order of SystemText");

std::string withFolder(std::string_view text, std::string_view folder) {
  static constexpr std::string_view MARK = "{folder}";
  std::string out(text);
  const std::size_t at = out.find(MARK);
  if (at != std::string::npos) out.replace(at, MARK.size(), folder);
  return out;
}

}  // namespace kadrel::desk
