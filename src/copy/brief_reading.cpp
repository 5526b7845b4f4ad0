#include "copy/brief_reading.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "common/utf8.h"

namespace kadrel {
namespace {

constexpr std::array<std::string_view, 6> ENGLISH_NEGATION_WORDS{"no",    "not",   "skip",
                                                                 "don't", "avoid", "without"};
constexpr std::array<std::string_view, 4> ENGLISH_STOP_WORDS{"but", "and", "then", "just"};
constexpr std::array<std::string_view, 7> THAI_NEGATION_WORDS{
    "ไม่ต้อง", "ไม่เอา", "ไม่ใส่", "ไม่ปรับ", "ไม่เพิ่ม", "ห้าม", "อย่า"};
constexpr std::string_view THAI_CLAUSE_WORD = "แล้ว";
constexpr std::string_view CLAUSE_DELIMITERS = ",!?;\n";
// "ตัด" (cut) followed by "ต่อ" spells the everyday word for video editing.
constexpr std::string_view THAI_CUT = "ตัด";
constexpr std::string_view THAI_CUT_COMPOUND_TAIL = "ต่อ";
// English look-back reaches at most this many words before a keyword.
constexpr std::size_t ENGLISH_LOOK_BACK_WORDS = 3;

/// One accepted keyword occurrence; offsets are bytes of the lower-cased brief.
struct KeywordHit {
  std::size_t start;
  std::size_t end;  ///< start plus the keyword's length; a plural "s" is not counted
  std::string_view id;
};

bool contains(std::span<const std::string_view> words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

/// The pieces of the text between runs of Unicode white space.
std::vector<std::string_view> split_on_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  std::size_t word_start = 0;
  while (pos < text.size()) {
    const std::size_t scalar_start = pos;
    if (is_unicode_white_space(next_scalar(text, pos))) {
      if (scalar_start > word_start) words.push_back(text.substr(word_start, scalar_start - word_start));
      word_start = pos;
    }
  }
  if (text.size() > word_start) words.push_back(text.substr(word_start));
  return words;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_ascii_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

/// An English keyword stands alone: no letter or digit before it, and none after
/// it once one plural "s" is passed over.
bool has_word_boundaries(std::string_view text, std::size_t start, std::size_t end) {
  if (start > 0 && is_ascii_letter_or_digit(text[start - 1])) return false;
  if (end < text.size() && text[end] == 's') ++end;
  return end == text.size() || !is_ascii_letter_or_digit(text[end]);
}

bool accept_occurrence(std::string_view text, std::string_view keyword, std::size_t start) {
  const std::size_t end = start + keyword.size();
  if (is_ascii(keyword)) return has_word_boundaries(text, start, end);
  // Thai is written without spaces, so any occurrence counts.
  return !(keyword == THAI_CUT && text.substr(end).starts_with(THAI_CUT_COMPOUND_TAIL));
}

std::vector<KeywordHit> collect_hits(std::span<const StepKeywords> rows, std::string_view text) {
  std::vector<KeywordHit> hits;
  for (const StepKeywords& row : rows) {
    for (std::string_view keyword : split_on_white_space(row.keywords)) {
      for (std::size_t found = text.find(keyword); found != std::string_view::npos;
           found = text.find(keyword, found + keyword.size())) {
        if (accept_occurrence(text, keyword, found))
          hits.push_back({found, found + keyword.size(), row.id});
      }
    }
  }
  return hits;
}

bool english_negation(std::string_view clause) {
  const std::vector<std::string_view> words = split_on_white_space(clause);
  const std::size_t examined = std::min(words.size(), ENGLISH_LOOK_BACK_WORDS);
  for (std::size_t back = 1; back <= examined; ++back) {
    const std::string_view word = words[words.size() - back];
    if (contains(ENGLISH_NEGATION_WORDS, word)) return true;
    if (contains(ENGLISH_STOP_WORDS, word)) return false;
  }
  return false;
}

bool thai_negation(std::string_view clause) {
  const std::size_t clause_word = clause.rfind(THAI_CLAUSE_WORD);
  if (clause_word != std::string_view::npos) clause.remove_prefix(clause_word + THAI_CLAUSE_WORD.size());
  return std::any_of(THAI_NEGATION_WORDS.begin(), THAI_NEGATION_WORDS.end(),
                     [&](std::string_view word) { return clause.find(word) != std::string_view::npos; });
}

/// The words between the previous keyword and this one that can negate it: after
/// the last clause delimiter, without trailing white space.
std::string_view clause_before(std::string_view gap) {
  const std::size_t delimiter = gap.find_last_of(CLAUSE_DELIMITERS);
  if (delimiter != std::string_view::npos) gap.remove_prefix(delimiter + 1);
  return trim_unicode_end(gap);
}

}  // namespace

BriefReading read_brief(std::span<const StepKeywords> rows, std::string_view brief) {
  // Ill-formed bytes come back as U+FFFD, so the scan below always sees valid UTF-8.
  const std::string lowered = lowercase_full(brief);
  const std::string_view text = lowered;
  std::vector<KeywordHit> hits = collect_hits(rows, text);
  // Leftmost first, then the longest, so that overlapping keywords resolve alike on every run.
  std::stable_sort(hits.begin(), hits.end(), [](const KeywordHit& a, const KeywordHit& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end > b.end;
    return a.id < b.id;
  });

  BriefReading reading;
  std::size_t last_end = 0;
  for (const KeywordHit& hit : hits) {
    if (hit.start < last_end) continue;
    const std::string_view clause = clause_before(text.substr(last_end, hit.start - last_end));
    const bool negated = english_negation(clause) || thai_negation(clause);
    std::erase(reading.wanted, hit.id);
    std::erase(reading.unwanted, hit.id);
    (negated ? reading.unwanted : reading.wanted).emplace_back(hit.id);
    last_end = hit.end;
  }
  return reading;
}

}  // namespace kadrel
