#include "title/stages.hpp"

namespace karvellon {
// Interim: not built yet, does nothing.
void BuildStationRing(Machine&, SharedState&) {}
}  // namespace karvellon
