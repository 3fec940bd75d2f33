#include "title/stages.hpp"

namespace karvellon {
// Interim: stages not built yet do nothing; each moves to its own file as it is built.
void DrawTitleFrame(Machine&, SharedState&) {}
void BuildStationRing(Machine&, SharedState&) {}
void DrawCaptions(Machine&, SharedState&) {}
void TourStep(Machine&, SharedState&) {}
bool KeyCheck(Machine&, SharedState&) { return true; }
void ClosingScreen(Machine&, SharedState&) {}
}  // namespace karvellon
