// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Raw code page 437 output (VASK_CHARSET=cp437) for terminals that show the code page themselves.
// Codes 0x00-0x1F and 0x7F would act as control bytes there, so each is sent as the printable code
// that looks most like its glyph.
#include <array>
#include <cstdint>

namespace platform::terminal {

inline constexpr std::array<uint8_t, 32> ControlRangeLookalikes = {
    0x20, 'o', 'o',  'v', 0xFE, '*', '*',  0xF9,  // blank, faces, suits, bullet
    0xDB, 'o', 0xDB, 'o', '+',  'd', 'd',  '*',   // inverse bullet, circles, sexes, notes, sun
    '>',  '<', 0xB3, '!', 'P',  'S', 0xDC, 0xB3,  // triangles, arrows, pilcrow, section
    '^',  'v', '>',  '<', 0xC0, '-', '^',  'v',   // arrows, right angle, triangles
};

constexpr uint8_t Cp437PrintableByte(uint8_t code) {
    if (code < 0x20) return ControlRangeLookalikes[code];
    if (code == 0x7F) return '^';  // the house glyph
    return code;
}

}  // namespace platform::terminal
