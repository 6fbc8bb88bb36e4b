// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The program's own symbols in place of code page 437 characters 0xCE-0xD8.
#include <array>
#include <cstdint>
#include <string_view>

#include "appgen/screen/palette.h"

namespace appgen {

inline constexpr uint8_t AppliedMark = 0xCE;
inline constexpr uint8_t FirstCustomGlyph = 0xCE;
inline constexpr uint8_t LastCustomGlyph = 0xD8;

struct CustomGlyph {
    uint8_t code;
    Glyph bitmap;
    std::string_view standIn;  // Unicode stand-in for displays without a loadable font
};

// In code order 0xCE..0xD8.
extern const std::array<CustomGlyph, 11> CustomGlyphs;

void LoadCustomGlyphs();

}  // namespace appgen
