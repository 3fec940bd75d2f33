// Everything the stages of the title sequence share, with its start values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "lettering/glyphs.hpp"
#include "lettering/stroke_text.hpp"

namespace karvellon {

// A painted cell of the ring: the pen position after the paint, and the colour the tour later
// covers the marker with.
struct Station {
  float x = 0;
  float y = 0;
  float colour = 0;
};

inline constexpr std::string_view kMarkerIcon =
    "C8U10E2R21F2D10L25BE3NR5U5R5ND5BR10ND2R5D2NL5BD2L5D2R5U2BU5NR2L23BE2BR3P8,8BR10BD5P1,8";
inline constexpr std::string_view kNormalScale = "S4";
inline constexpr std::string_view kRegisteredMark = "C12BM-2,+0ND2U2R2F1D1NL2L1F2";

struct SharedState {
  karvellon::GlyphTable GlyphTable;
  std::array<Station, 25> StationTable{};  // entries 1 to 24; entry 0 is never used
  // The captions stage sets this back to 0 so that the tour's first step lands on station 1.
  float StationIndex = 0;
  // Cycles through 2 to 15 without 8 once the ring is under way.
  float PenColour = 0;
  float SweepPos = 0;
  int32_t SalesCounter = 0;
  float PauseCounter = 0;
  std::string MarkerIcon;
  std::string NormalScale;
  std::string TitleArt;
  std::string RegisteredMark;
  float TitleEndX = 0;
  float TitleEndY = 0;
  std::string LetterText;
  // The tour also keeps its marker move here, outside any lettering call.
  std::string LetterPosition;
  std::string LetterColour;
  std::string LetterScale;
  std::string LetterAngle;
  CharCodeArray CharCodes{};
};

}  // namespace karvellon
