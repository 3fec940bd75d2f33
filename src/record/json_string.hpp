// Text as a JSON string, quotes included, for every JSON the programs write (the trace lines,
// the draw tool's result). Valid UTF-8 is kept as it is; control characters, and bytes that are
// not UTF-8, are written as \u00XX, so the line is JSON whatever the text held.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace karvellon {

namespace json_detail {

// The length of the UTF-8 sequence of a character beginning at `at`, or 0 when the bytes
// there are not one (a stray continuation, an overlong form, a surrogate, beyond U+10FFFF).
inline size_t Utf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80;  // the second byte's range
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size() || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

}  // namespace json_detail

inline std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
      ++i;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
      ++i;
    } else if (const size_t length = byte >= 0x80 ? json_detail::Utf8Length(text, i) : 0;
               length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
      ++i;
    }
  }
  return out + '"';
}

}  // namespace karvellon
