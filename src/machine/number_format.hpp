// Numbers as text: the number-to-text conversion and the "#" field formatter with grouping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace karvellon {

// A blank before a number that is not negative, "-" before one that is, then the digits:
// 0 gives " 0", 495 gives " 495", -25 gives "-25". Whole numbers only.
std::string NumberToText(double n);
// NumberToText's text of `n`, added to the end of `text`.
void AppendNumberText(std::string& text, double n);

// The text that a format of "#" positions with a trailing "," shows for `value`, without the
// line end: right-aligned in the field, "%" and the whole text when it is 1 to 4 characters too
// wide, "%" and the exponential form beyond that. A format holding anything else is an
// "Illegal function call".
std::string FormatField(std::string_view format, int32_t value);

}  // namespace karvellon
