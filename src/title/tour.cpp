#include "title/stages.hpp"

namespace karvellon {
// Interim: not built yet, does nothing.
void TourStep(Machine&, SharedState&) {}
}  // namespace karvellon
