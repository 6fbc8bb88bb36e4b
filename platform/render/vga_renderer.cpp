// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/render/vga_renderer.h"

#include <array>

namespace platform {

// The BIOS keeps the shape in the units a program gave; a VGA BIOS in its CGA cursor emulation turns
// shapes of an 8-line cell (end line 0-7) into the 16-line cell's scan lines. The rule follows that
// emulation: three lines or fewer keep their height and end on line 14 (6-7 -> 13-14, the standard
// underline); a taller cursor from line 0-2 runs to the bottom (0-7 -> 0-15, a block), one that starts
// lower is the lower half (8-15); a cursor within lines 0-3 stays where it is. End lines of 8 and more
// are scan lines of the 16-line cell already. A start after the end shows nothing, as on the CRTC.
CursorLines CursorScanLines(uint8_t startLine, uint8_t endLine) {
    if (startLine & 0x20) return {};
    int first = startLine & 0x1F;
    int last = endLine & 0x1F;
    if (first > last) return {};
    if (last < 8 && last > 3) {
        if (first + 2 < last) {
            first = first <= 2 ? first : CellHeight / 2;
            last = CellHeight - 1;
        } else {
            first = CellHeight - 2 - (last - first);
            last = CellHeight - 2;
        }
    }
    if (last > CellHeight - 1) last = CellHeight - 1;
    if (first > last) return {};
    return {true, first, last};
}

namespace {

struct Rgb {
    uint8_t r, g, b;
};

void PutRun(uint8_t*& out, const Rgb& c, int count) {
    for (int i = 0; i < count; ++i) {
        *out++ = c.r;
        *out++ = c.g;
        *out++ = c.b;
    }
}

}  // namespace

void RenderFrame(const Pc& pc, std::span<uint8_t, FrameBytes> rgb) {
    std::array<Rgb, 16> colours;
    for (uint8_t c = 0; c < 16; ++c) {
        const uint8_t* entry = &pc.dac[AttributeToDacIndex(c) * 3];
        colours[c] = {DacTo8Bit(entry[0]), DacTo8Bit(entry[1]), DacTo8Bit(entry[2])};
    }
    const TextPage& page = VisiblePage(pc);
    const bool blinkShown = CharacterBlinkOn(pc.frame);
    const CursorLines cursor = CursorScanLines(pc.cursor.startLine, pc.cursor.endLine);
    const bool cursorLit =
        cursor.visible && CursorBlinkOn(pc.frame) && pc.cursor.column < Columns && pc.cursor.row < Rows;

    uint8_t* out = rgb.data();
    for (int row = 0; row < Rows; ++row) {
        for (int line = 0; line < CellHeight; ++line) {
            for (int col = 0; col < Columns; ++col) {
                const uint8_t code = page[(row * Columns + col) * 2];
                const uint8_t attribute = page[(row * Columns + col) * 2 + 1];
                const Rgb& background = colours[(attribute >> 4) & 7];
                const Rgb& foreground = colours[attribute & 15];
                const bool hiddenByBlink = (attribute & 0x80) && !blinkShown;
                if (cursorLit && col == pc.cursor.column && row == pc.cursor.row && line >= cursor.first &&
                    line <= cursor.last) {
                    PutRun(out, foreground, CellWidth);
                    continue;
                }
                const uint8_t bits = hiddenByBlink ? 0 : pc.font[code][line];
                for (int bit = 7; bit >= 0; --bit)
                    PutRun(out, (bits >> bit) & 1 ? foreground : background, 1);
                const bool ninth = NinthColumnRepeats(code) && (bits & 1);
                PutRun(out, ninth ? foreground : background, 1);
            }
        }
    }
}

}  // namespace platform
