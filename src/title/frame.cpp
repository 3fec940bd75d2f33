#include "title/stages.hpp"

namespace karvellon {
// Interim: not built yet, does nothing.
void DrawTitleFrame(Machine&, SharedState&) {}
}  // namespace karvellon
