#include "title/stages.hpp"

namespace karvellon {
// Interim: not built yet; the tour ends after its first (empty) step.
bool KeyCheck(Machine&, SharedState&) { return true; }
void ClosingScreen(Machine&, SharedState&) {}
}  // namespace karvellon
