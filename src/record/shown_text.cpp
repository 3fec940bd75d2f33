#include "record/shown_text.hpp"

#include <algorithm>
#include <cstdio>

namespace karvellon {

std::string Printable(std::string_view text, size_t most) {
  std::string out;
  out.reserve(std::min(text.size(), most) + 3);
  for (size_t i = 0; i < text.size() && i < most; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > most) out += "...";
  return out;
}

std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 40;  // enough to recognise, short enough for one line
  // Appended to the quote rather than "'" + ...: GCC 12 warns falsely (-Wrestrict) about that.
  std::string quoted(1, '\'');
  quoted += Printable(text, kShown);
  quoted += '\'';
  return quoted;
}

std::string ShownName(std::string_view path) {
  constexpr size_t kShown = 200;
  return Printable(path, kShown);
}

}  // namespace karvellon
