// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The VGA colour table (DAC) and the character generator: glyph loading, the base palette and the
// brightness levels between black and full colour that every fade is made of.
#include <array>
#include <cstdint>

namespace appgen {

using Glyph = std::array<uint8_t, 16>;  // scan lines top first, bit 7 the leftmost pixel

struct PaletteEntry {
    uint8_t red, green, blue;  // 0-63
};
using Palette = std::array<PaletteEntry, 256>;

extern Palette BasePalette;

void LoadGlyphRange(uint16_t first, uint16_t last, const Glyph* glyphs);
void GetDacColour(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
void SetDacColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void ReadPalette(Palette& palette);
void WritePalette(Palette palette);
void SaveBasePalette();
void SetBrightness(uint8_t level);
void FadeIn(uint16_t delayMs);
void FadeOut(uint16_t delayMs);

}  // namespace appgen
