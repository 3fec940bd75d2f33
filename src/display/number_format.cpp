/*
 * Turns numbers into display text, either with a leading sign column or right-aligned in a field
 * of # and comma positions.
 */
#include "display/number_format.hpp"

#include <cmath>
#include <cstdio>

#include "display/fault.hpp"

namespace karvellon {

// Halves round away from zero, so 2.5 gives " 3" and -2.5 gives "-3".
std::string NumberToText(double n) {
  const long long whole = std::llround(n);
  std::string digits = std::to_string(whole < 0 ? -whole : whole);
  return (whole < 0 ? "-" : " ") + digits;
}

std::string FormatField(std::string_view format, int32_t value) {
  int width = 0;
  bool grouping = false;
  for (const char c : format) {
    if (c == '#') {
      ++width;
    } else if (c == ',') {
      grouping = true;
      ++width;
    } else {
      RaiseFault(kIllegalFunctionCall);
    }
  }
  if (width == 0) RaiseFault(kIllegalFunctionCall);
  // Widened before negating, because the smallest int32_t has no positive counterpart.
  const int64_t wide = value;
  const std::string digits = std::to_string(wide < 0 ? -wide : wide);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (grouping && i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  if (wide < 0) text.insert(text.begin(), '-');
  const int size = static_cast<int>(text.size());
  if (size <= width) return std::string(static_cast<size_t>(width - size), ' ') + text;
  // Up to four characters too wide, the digits still print whole: 12345 in ## gives %12345, while
  // 1234567 there turns exponential.
  if (size - width <= 4) return "%" + text;
  char exponential[32];
  std::snprintf(exponential, sizeof exponential, "%.6E", static_cast<double>(value));
  return std::string("%") + exponential;
}

}  // namespace karvellon
