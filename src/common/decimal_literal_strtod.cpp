// strtod under the "C" locale, for standard libraries without a floating-point
// from_chars (libc++ 19). The C libraries Kadrel builds on (glibc, Darwin's)
// round strtod exactly; the locale object keeps a desktop's decimal comma out.
#include <cstdlib>
#include <string>

#include <locale.h>
#if __has_include(<xlocale.h>)
#include <xlocale.h>
#endif

#include "common/decimal_literal.h"

namespace kadrel {
namespace {

locale_t c_locale() {
  // Made once and kept for the whole program; newlocale does not fail for "C".
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

}  // namespace

double read_decimal_literal(std::string_view literal) {
  // A copy ends the text with a zero; the literal is checked, so strtod reads all
  // of it. Out of range, strtod gives infinity or the nearest small value (ERANGE
  // is not an error here).
  const std::string text(literal);
  return ::strtod_l(text.c_str(), nullptr, c_locale());
}

}  // namespace kadrel
