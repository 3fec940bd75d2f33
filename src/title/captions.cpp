#include "title/stages.hpp"

namespace karvellon {
// Interim: not built yet, does nothing.
void DrawCaptions(Machine&, SharedState&) {}
}  // namespace karvellon
