// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/effects.h"

#include <cstring>

#include "appgen/screen/colour_text.h"
#include "appgen/screen/console.h"
#include "appgen/screen/palette.h"
#include "platform/pc.h"

namespace appgen {

namespace {

constexpr int RowBytes = 160;
constexpr int LastRow = 25;
constexpr int BelowScreenRow = 26;

bool Visible(int row) {
    return row >= 1 && row <= LastRow;
}

uint8_t* RowAt(int row) {
    return ScreenMemory() + ScreenOffset(1, static_cast<uint16_t>(row));
}

// Rows outside 1-25 are clipped.
void ZeroRow(int row) {
    if (Visible(row)) std::memset(RowAt(row), 0, RowBytes);
}

void CopyRow(int from, int to) {
    if (Visible(from) && Visible(to)) std::memcpy(RowAt(to), RowAt(from), RowBytes);
}

}  // namespace

void SlideInImage(const ScreenImage& image, uint8_t topRow) {
    // Row 0 would address memory above the page.
    if (topRow > BelowScreenRow || topRow < 1) return;
    const int height = image.Height();
    for (int r = BelowScreenRow; r >= topRow; --r) {
        WaitForRetrace();
        DrawScreenImage(1, static_cast<uint8_t>(r), image);
        ZeroRow(r + height);
    }
}

void SlideOutBelow(uint8_t startRow) {
    const int moving = LastRow - startRow;
    for (int r = startRow; r <= BelowScreenRow; ++r) {
        WaitForRetrace();
        // Source and target overlap: bottom row first.
        for (int source = r + moving - 1; source >= r; --source) CopyRow(source, source + 1);
        ZeroRow(r - 1);
    }
}

void MeltScreen() {
    uint8_t* screen = ScreenMemory();
    for (int level = 255; level >= 0; --level) {
        for (int cell = 0; cell < platform::PageBytes; cell += 2) {
            const uint8_t c = screen[cell];
            if (c != 0x20 && c > level) screen[cell] = static_cast<uint8_t>(level);
        }
        WaitForRetrace();
        if (level < 63) SetBrightness(static_cast<uint8_t>(level));
    }
    ClearToBackground(0);
}

void ClearToBackground(uint8_t colour) {
    platform::BiosScrollDown(0, static_cast<uint8_t>(colour * 16), 0, 0, LastRow - 1, 79);
    platform::BiosSetCursorPosition(0, 0);
}

void BiosWait(uint16_t units) {
    platform::BiosWaitMicroseconds(uint32_t{units} << 16);
}

bool KeyAvailable() {
    return platform::DosKeyAvailable(platform::KeyWait::Poll);
}

uint8_t ReadKeyCode() {
    return platform::DosReadKey();
}

// Peek: a drain only takes what is already typed and never waits for more.
void DrainKeys() {
    while (platform::DosKeyAvailable(platform::KeyWait::Peek)) platform::DosReadKey();
}

}  // namespace appgen
