#pragma once
// Reading a brief (English, Thai or both) for the guide steps it asks for and
// the ones it asks to leave out.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rank/guide_catalogue.h"

namespace kadrel {

/// The steps a brief names, each in at most one list, placed by its last accepted mention.
struct BriefReading {
  std::vector<std::string> wanted;
  std::vector<std::string> unwanted;
};

/// Matches the rows' keywords against the full Unicode lower case of the brief and
/// sorts each step into wanted or unwanted by the negation before it. Never fails;
/// no keyword gives two empty lists.
BriefReading read_brief(std::span<const GuideStep> rows, std::string_view brief);

}  // namespace kadrel
