// A PC key press written briefly in tables of key cases.
#pragma once

#include "core/host.hpp"

namespace karvellon {

inline KeyPress Press(uint8_t character, uint8_t scan, bool shift = false, bool ctrl = false,
                      bool alt = false) {
  return KeyPress{character, scan, shift, ctrl, alt};
}

}  // namespace karvellon
