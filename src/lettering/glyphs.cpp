#include "lettering/glyphs.hpp"

#include <string_view>

#include "machine/machine.hpp"

namespace karvellon {
namespace {

// Codes 32 to 122, one string each. Five glyphs end above or below the baseline, which would
// shift every character after them; the second literal on their line brings the pen back.
// Each move is scaled and truncated on its own, so the return is split into moves that come
// out level at S2, S4 and S6, the scales the lettering uses.
constexpr std::array<std::string_view, 91> kGlyphStrings = {
    "BR4BR3",                                                  // 32 space
    "BR3NR2U2NR2BU2NR2U4M-2,-6U4E2R2F2D4M-2,+6D4BD2D2BR3BR6",  // 33 exclamation mark
    "BR2BU16BR2H2U2R2D4BR2U4R2D2G2BR3BD16BR6",                 // 34 quotation mark
    "BR3U20BR2D20BU9NR3L5BU2R8BD11BR6",                        // 35 number sign
    "BR4U2NL4R3E1U6H1L6H1U6E1R3NU2R4BD14BR6"
    "BD1BD1BD1BD1",                                                  // 36 dollar sign
    "M+8,-20G1L4H1L2G1D2F1R2E1U2H1BD20BR6R2E1U2H1L2G1D2F1R2BR3BR6",  // 37 percent sign
    "BR8M-8,-16U2E1R1F1D2M-6,+12D2F2R2E8BD8BR6",                     // 38 ampersand
    "BU18U2R2D2G4M+2,-4BD18BR2BR6",                                  // 39 apostrophe
    "BU20BR8BD2G5M-2,+4D2M+2,+4F5BR6"
    "BU1BU1",  // 40 left parenthesis
    "BU20BD2F5M+2,+4D2M-2,+4G5BR8BR6"
    "BU1BU1",                                          // 41 right parenthesis
    "BR4BU10NR4NL4NE3NF3NG3NH3BD10BR4BR6",             // 42 asterisk
    "BR4BU7U3NU3NL4NR4BD10BR4BR6",                     // 43 plus sign
    "U2R2D2G4M+2,-4BR2BR6",                            // 44 comma
    "BU10R8BD10BR6",                                   // 45 hyphen-minus
    "BR3BU1U1E1R1F1D1G1L1H1BD1BR5BR6",                 // 46 full stop
    "M+8,-20BD20BR6",                                  // 47 solidus
    "BU2NM+8,-16U16E2R4F2D16G2L4H2BD2BR12BR3",         // 48 digit 0
    "BR3NR3NL3U20NG3BD20BR6BR3BR3",                    // 49 digit 1
    "NR8U4M+8,-12U2H2L4G2D2BD16BR8BR4BR3",             // 50 digit 2
    "BU4D2F2R4E2U6H2NL3E2U6H2L4G2D2BD16BR8BR3BR3",     // 51 digit 3
    "BU8NR8M+6,-12D20NR2L2BR6BR3BR3",                  // 52 digit 4
    "BU2F2R4E2U6H2L6U10R8BD20BR3BR3",                  // 53 digit 5
    "BU8D6F2R4E2U6H2L4G2U10E2R4F2BD18BR3BR3",          // 54 digit 6
    "BU18U2R8M-8,+20BR7BR3BR3",                        // 55 digit 7
    "BU2U6E2NR4H2U6E2R4F2D6G2F2D6G2L4H2BD2BR8BR3BR3",  // 56 digit 8
    "BU2F2R4E2U16H2L4G2D6F2R4E2BD12BR3BR3",            // 57 digit 9
    "BU4NR2U4NR2BU4NR2U4R2D4BD4D4BD4BR6",              // 58 colon
    "BU6U2NR2BU4NR2U4R2D4BD4D2G4M+2,-4BD6BR2BR6",      // 59 semicolon
    "BU20BR8M-8,+10M+8,+10BR6",                        // 60 less-than sign
    "BU8R8BU4L8BD12BR8BR6",                            // 61 equals sign
    "BU20M+8,+10M-8,+10BR8BR6",                        // 62 greater-than sign
    "BU16U2E2R4F2D6G4D4BD4L1D2R2U2R1BD1BR5BR6"
    "BU1",  // 63 question mark
    "BU5BR6U10BD2H1L2G1D7F1R2E1D1F1E1U10H2L4G2D10F2R6BR6"
    "BD8BU5",                                 // 64 commercial at
    "U18E2R4F2D8NL8D10BR6",                   // 65 capital A
    "U20R6F2D6G2NL6F2D6G2L6BR8BR6",           // 66 capital B
    "BU2U16E2R4F2D2BD12D2G2L4H2BD2BR8BR6",    // 67 capital C
    "U20R6F2D16G2L6BR8BR6",                   // 68 capital D
    "U20R8BD10NL8BD10L8BR8BR6",               // 69 capital E
    "U20R8BD10L8BD10BR8BR6",                  // 70 capital F
    "BU2U16E2R4F2D2BD6NL3D8G2L4H2BD2BR8BR6",  // 71 capital G
    "U20BR8D10NL8D10BR6",                     // 72 capital H
    "R3NR3U20NL3R3BD20BR6",                   // 73 capital I
    "BU2U2BD2F2R4E2U18NR2L2BR4BD20BR6",       // 74 capital J
    "U20BR8D8G2NL6F2D8BR6",                   // 75 capital K
    "NU20R8BR6",                              // 76 capital L
    "U20M+6,+20M+6,-20D20BR6",                // 77 capital M
    "U20M+8,+20U20BD20BR6",                   // 78 capital N
    "BU2U16E2R4F2D16G2L4H2BD2BR8BR6",         // 79 capital O
    "U20R6F2D6G2L6BD10BR8BR6",                // 80 capital P
    "BU2U16E2R4F2D16G2NH2NF2L4H2BD2BR8BR6",   // 81 capital Q
    "U20R6F2D6G2NL6F2D8BR6",                  // 82 capital R
    "BU4D2F2R4E2U6H2L4H2U6E2R4F2D2BD16BR6",   // 83 capital S
    "BR4U20NL4R4BD20BR6",                     // 84 capital T
    "BU2U18BR8D18G2L4H2BD2BR8BR6",            // 85 capital U
    "BU20M+5,+20M+5,-20BD20BR6",              // 86 capital V
    "BU2NU18F2E2NU18F2E2U18BD20BR6",          // 87 capital W
    "M+8,-20BL8M+8,+20BR6",                   // 88 capital X
    "BU20D8F2R2ND10R2E2U8BD20BR6",            // 89 capital Y
    "NR8M+8,-20L8BD20BR8BR6",                 // 90 capital Z
    "NR2U20R2BD20BR6BR6",                     // 91 left square bracket
    "BU20M+8,+20BR6",                         // 92 reverse solidus
    "BR6R2U20L2BD20BR2BR6",                   // 93 right square bracket
    "BU18M+4,-2M+4,+2BD18BR6",                // 94 circumflex accent
    "BD1R8BU1BR6",                            // 95 low line
    "BU18NU2F4M-2,-4R2U2NL4BD20BR6",          // 96 grave accent
    "BU2NF2U6E2R4F2D6G2NL4BR2U10BD10BR6",     // 97 small a
    "U18BD10E2R4F2D6G2L4H2BD2BR8BR6",         // 98 small b
    "BU2U6E2R4F2BD6G2L4H2BD2BR8BR6",          // 99 small c
    "BU2U6E2R4F2NU10D8U2G2L4H2BD2BR8BR6",     // 100 small d
    "BU2U6E2R4F2D2NL8BD4G2L4H2BD2BR8BR6",     // 101 small e
    "U16E2R4F2BD8BL4L6BD8BR10BR6",            // 102 small f
    "BU2U6E2R4F2BD4NL3G4L2H2BD2BR8BR6",       // 103 small g
    "U16BD8E2R4F2D8BR6",                      // 104 small h
    "U8BU2U2BD12BR6",                         // 105 small i
    "D2F2R4E2U10BU2U2BD12BR6",                // 106 small j
    "NU16U2E8G4F6BR6",                        // 107 small k
    "U16BD16BR6",                             // 108 small l
    "U10BD2E2F2ND8E2F2D8BR6",                 // 109 small m
    "U10BD2E2R4F2D8BR6",                      // 110 small n
    "BU2U6E2R4F2D6G2L4H2BD2BR8BR6",           // 111 small o
    "ND4U10BD2E2R4F2D6G2L4H2BD2BR8BR6",       // 112 small p
    "BU2U6E2R4F2D6NU8ND6G2L4H2BD2BR8BR6",     // 113 small q
    "U10BD2E2R4F2BD8BR6",                     // 114 small r
    "BR4NH2R4E2U2H2L4H2U1E2R4F2BD9BR6",       // 115 small s
    "BR4U16BD4NL4R4BD12BR6",                  // 116 small t
    "BU2NU8F2R4E2NU8D2BR6",                   // 117 small u
    "BU10M+4,+10M+4,-10BD10BR6",              // 118 small v
    "BU2NU8F2E2NU8F2E2NU8BD2BR6",             // 119 small w
    "M+8,-10BL8M+8,+10BR6",                   // 120 small x
    "BU10BR8M-4,+10NM-2,+5NM-4,-10BR4BR6",    // 121 small y
    "BU10R8M-8,+10R8BR6",                     // 122 small z
};

}  // namespace

void InstallGlyphs(Machine& machine, GlyphTable& glyphs) {
  for (size_t i = 0; i < kGlyphStrings.size(); ++i) {
    machine.StepPoll();
    glyphs[kFirstGlyph + i] = kGlyphStrings[i];
  }
}

}  // namespace karvellon
