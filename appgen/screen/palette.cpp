// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/screen/palette.h"

#include "appgen/screen/console.h"
#include "platform/pc.h"

namespace appgen {

Palette BasePalette{};

void LoadGlyphRange(uint16_t first, uint16_t last, const Glyph* glyphs) {
    platform::BiosLoadFont(first, static_cast<uint16_t>(last - first + 1), glyphs->data());
}

void GetDacColour(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
    platform::OutPort(0x3C7, index);
    red = platform::InPort(0x3C9);
    green = platform::InPort(0x3C9);
    blue = platform::InPort(0x3C9);
}

void SetDacColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    platform::OutPort(0x3C8, index);
    platform::OutPort(0x3C9, red);
    platform::OutPort(0x3C9, green);
    platform::OutPort(0x3C9, blue);
}

void ReadPalette(Palette& palette) {
    for (int i = 0; i < 256; ++i) {
        PaletteEntry& e = palette[i];
        GetDacColour(static_cast<uint8_t>(i), e.red, e.green, e.blue);
    }
}

void WritePalette(Palette palette) {
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = palette[i];
        SetDacColour(static_cast<uint8_t>(i), e.red, e.green, e.blue);
    }
}

void SaveBasePalette() {
    ReadPalette(BasePalette);
}

void SetBrightness(uint8_t level) {
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = BasePalette[i];
        SetDacColour(static_cast<uint8_t>(i), static_cast<uint8_t>(e.red * level / 63),
                     static_cast<uint8_t>(e.green * level / 63), static_cast<uint8_t>(e.blue * level / 63));
    }
}

namespace {

void FadeStep(int level, uint16_t delayMs) {
    WaitForRetrace();
    SetBrightness(static_cast<uint8_t>(level));
    if (delayMs) platform::DelayMilliseconds(delayMs);
}

}  // namespace

void FadeIn(uint16_t delayMs) {
    for (int level = 0; level <= 63; ++level) FadeStep(level, delayMs);
}

void FadeOut(uint16_t delayMs) {
    for (int level = 63; level >= 0; --level) FadeStep(level, delayMs);
}

}  // namespace appgen
