/*
 * Gives strings three-byte references built from their place in a handle table; running a macro so
 * far only checks for graphics mode.
 */
#include "display/macro.hpp"

#include "display/fault.hpp"

namespace karvellon {

// Interim: references only; the interpreter arrives with the macro-language work.
MacroLanguage::MacroLanguage(DrawingSurface& surface) : surface_(surface) {}

std::string MacroLanguage::Reference(const std::string& variable) {
  // Matching is by address, so equal text held in two variables gets two handles.
  size_t handle = 0;
  while (handle < handles_.size() && handles_[handle] != &variable) ++handle;
  if (handle == handles_.size()) handles_.push_back(&variable);
  return std::string{'\x03', static_cast<char>(handle & 0xFF), static_cast<char>(handle >> 8)};
}

void MacroLanguage::Release(const std::string&) {}

void MacroLanguage::RunMacro(std::string_view) {
  if (!surface_.InGraphicsMode()) RaiseFault(kIllegalFunctionCall);
}

}  // namespace karvellon
