/*
 * Compares JsonString with a table of byte strings and the JSON literals they must give.
 * Well-formed UTF-8 passes through; control bytes, delete and the bytes of a malformed sequence
 * become four-digit escapes, one per byte.
 */
#include "record/json_string.hpp"

#include <gtest/gtest.h>

namespace karvellon {
namespace {

TEST(JsonString, KeepsUtf8AndEscapesWhatJsonCannotHold) {
  const struct {
    const char* what;
    // A std::string can hold a NUL, which a char pointer would end at; that case therefore passes
    // its length, 3.
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "Illegal function call", R"("Illegal function call")"},
      {"empty", "", R"("")"},
      {"quote and backslash", R"(a "b" \c)", R"("a \"b\" \\c")"},
      {"control characters", std::string("a\x01\n\x1f", 4), R"("a\u0001\u000a\u001f")"},
      {"NUL", std::string("a\0b", 3), R"("a\u0000b")"},
      {"delete", "\x7f", R"("\u007f")"},
      {"two-byte UTF-8", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"three- and four-byte UTF-8", "\xe2\x82\xac\xf0\x9f\x8e\xb2",
       "\"\xe2\x82\xac\xf0\x9f\x8e\xb2\""},
      {"a lone Latin-1 byte", "caf\xe9", R"("caf\u00e9")"},
      {"a sequence cut short", "\xe2\x82", R"("\u00e2\u0082")"},
      {"an overlong form", "\xc0\xaf", R"("\u00c0\u00af")"},
      {"a surrogate", "\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.what;
}

}  // namespace
}  // namespace karvellon
