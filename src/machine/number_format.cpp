#include "machine/number_format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "machine/fault.hpp"

namespace karvellon {

namespace {

// The decimal digits of `magnitude`, written backwards so that they end just before `end`, with
// a comma before every third digit from the right when `grouping`; returns where they begin.
char* DigitsBefore(char* end, uint64_t magnitude, bool grouping) {
  char* at = end;
  int sinceComma = 0;
  for (;;) {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    if (magnitude == 0) return at;
    if (grouping && ++sinceComma == 3) {
      *--at = ',';
      sinceComma = 0;
    }
  }
}

// n rounded to the nearest whole number, halves away from zero, as llround does, without the
// library call where the fraction is exact (below 2^53 in size), which is every number here.
long long RoundedWhole(double n) {
  if (!(std::fabs(n) < 0x1p53)) return std::llround(n);
  const auto whole = static_cast<long long>(n);  // toward zero
  const double fraction = n - static_cast<double>(whole);
  return whole + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
}

}  // namespace

void AppendNumberText(std::string& text, double n) {
  const long long whole = RoundedWhole(n);
  const uint64_t magnitude =
      whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
  char digits[24];
  digits[0] = whole < 0 ? '-' : ' ';
  // 20 places hold every 64-bit magnitude, so the conversion cannot run out of room.
  char* const end = std::to_chars(digits + 1, digits + sizeof digits, magnitude).ptr;
  text.append(digits, static_cast<size_t>(end - digits));
}

std::string NumberToText(double n) {
  std::string text;
  AppendNumberText(text, n);
  return text;
}

std::string FormatField(std::string_view format, int32_t value) {
  size_t width = 0;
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
  // The sign and digits, built from the right in one buffer; the result made once from it.
  char text[24];
  char* const end = text + sizeof text;
  const int64_t wide = value;
  char* at = DigitsBefore(end, static_cast<uint64_t>(wide < 0 ? -wide : wide), grouping);
  if (wide < 0) *--at = '-';
  const auto size = static_cast<size_t>(end - at);
  if (size <= width) {
    std::string field(width, ' ');
    std::copy(at, end, field.end() - static_cast<std::ptrdiff_t>(size));
    return field;
  }
  if (size - width <= 4) {
    std::string field(size + 1, '%');
    std::copy(at, end, field.begin() + 1);
    return field;
  }
  char exponential[32];
  std::snprintf(exponential, sizeof exponential, "%.6E", static_cast<double>(value));
  return std::string("%") + exponential;
}

}  // namespace karvellon
