// How a value from outside (an argument, a file name) appears inside a message: every byte that
// is not printable ASCII as \xNN, so that a message is one line and never a terminal's control
// sequence, and a long value cut short with "...".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace karvellon {

// `text` with its unprintable bytes as \xNN, cut after `most` bytes ("..." then).
std::string Printable(std::string_view text, size_t most);

// An argument as a message quotes it: 'TEXT', printable, at most 40 bytes of it.
std::string Quoted(std::string_view text);

// A file's name as a message starts with it ("NAME: reason"): printable, at most 200 bytes of
// it, enough for any path a person types.
std::string ShownName(std::string_view path);

}  // namespace karvellon
