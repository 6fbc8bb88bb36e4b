// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How the 16 text colours of the emulated VGA reach a terminal: through the terminal's own 16-entry
// palette (kept equal to the DAC), as 24-bit colour per cell, as the nearest of the 240 fixed colours
// above 15 of a 256-colour terminal, or as the nearest of 16 fixed colours.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/pc.h"

namespace platform::terminal {

enum class ColourMode : uint8_t { Palette, TrueColour, Indexed256, Sixteen };
enum class Charset : uint8_t { Utf8, Cp437 };

std::optional<ColourMode> ParseColourMode(std::string_view name);  // palette, truecolor, 256, 16
std::string_view ColourModeName(ColourMode mode);

struct Rgb {
    uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};

// The 6-bit colour the DAC gives the attribute colour 0-15.
Rgb AttributeColour(const Pc& pc, uint8_t colour);

// The terminal's colour number (ANSI order: red is 1, blue 4) of a VGA attribute colour.
constexpr uint8_t AnsiIndex(uint8_t vgaColour) {
    const uint8_t low = vgaColour & 7;
    return static_cast<uint8_t>((vgaColour & 8) | ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2));
}

// The colour number (16-255) of a 256-colour terminal nearest to a 6-bit colour: the 6x6x6 cube and
// the grey ramp, whose colours are the same in every terminal (0-15 are the user's).
uint8_t Nearest256Colour(Rgb colour);
// The 8-bit colour a terminal shows for a colour number 16-255.
std::array<uint8_t, 3> Colour256(uint8_t index);

// The attribute colour (0-15) whose standard VGA colour lies nearest to a 6-bit colour.
uint8_t NearestStandardColour(Rgb colour);

// The colour the 16-colour mode shows for attribute colour c: while the DAC holds c's standard colour
// dimmed (a fade), c itself down to half brightness and black below, so a fade steps between the two
// instead of through other hues; any other colour (the menu's cycle) as the nearest standard colour.
uint8_t SixteenColour(const Pc& pc, uint8_t colour);

}  // namespace platform::terminal
