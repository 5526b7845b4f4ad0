#pragma once
// Reading a brief (English, Thai or both) for the guide steps it asks for and
// the ones it asks to leave out.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kadrel {

/// One step as brief reading sees it: its id and its lower-case match words
/// separated by white space (the guide catalogue's rows give both).
struct StepKeywords {
  std::string_view id;
  std::string_view keywords;
};

/// The steps a brief names, each in at most one list, placed by its last accepted mention.
struct BriefReading {
  std::vector<std::string> wanted;
  std::vector<std::string> unwanted;
};

/// Matches the rows' keywords against the full Unicode lower case of the brief and
/// sorts each step into wanted or unwanted by the negation before it. Never fails;
/// no keyword gives two empty lists.
BriefReading read_brief(std::span<const StepKeywords> rows, std::string_view brief);

}  // namespace kadrel
