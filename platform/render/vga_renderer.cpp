// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/render/vga_renderer.h"

#include <array>

namespace platform {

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
    RenderFrame(pc, pc.frame, rgb);
}

void RenderFrame(const Pc& pc, uint64_t frame, std::span<uint8_t, FrameBytes> rgb) {
    std::array<Rgb, 16> colours;
    for (uint8_t c = 0; c < 16; ++c) {
        const uint8_t* entry = &pc.dac[AttributeToDacIndex(c) * 3];
        colours[c] = {DacTo8Bit(entry[0]), DacTo8Bit(entry[1]), DacTo8Bit(entry[2])};
    }
    const TextPage& page = VisiblePage(pc);
    const bool blinkShown = CharacterBlinkOn(frame);
    const CursorLines cursor = CursorScanLines(pc.cursor.startLine, pc.cursor.endLine);
    const bool cursorLit =
        cursor.visible && CursorBlinkOn(frame) && pc.cursor.column < Columns && pc.cursor.row < Rows;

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
