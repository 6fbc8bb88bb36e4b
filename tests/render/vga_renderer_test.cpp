// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/render/vga_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

using platform::CellHeight;
using platform::CellWidth;
using platform::FrameBytes;

// One pixel's three 8-bit components, compared member by member through the defaulted operator==.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Renders into frame_, which holds three bytes per pixel, row after row of FrameWidth pixels, as
// Pixel's indexing reads it.
class RendererTest : public vasktest::MachineTest {
  protected:
    void Render() { platform::RenderFrame(pc(), std::span<uint8_t, FrameBytes>(frame_.data(), FrameBytes)); }
    Rgb Pixel(int x, int y) const {
        // For example, pixel (2, 1) with 720 pixels per row starts at byte (720 + 2) * 3 = 2166.
        const uint8_t* p = &frame_[(static_cast<size_t>(y) * platform::FrameWidth + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // Pixel (dx, dy) inside the cell at 1-based column and row.
    Rgb CellPixel(int column, int row, int dx, int dy) const {
        // Column 2, row 1, dx 3 gives x = CellWidth + 3 and y = 0.
        return Pixel((column - 1) * CellWidth + dx, (row - 1) * CellHeight + dy);
    }
    void Put(int column, int row, uint8_t code, uint8_t attribute) {
        // Each cell is a code byte then an attribute byte, 80 cells per row; column 1 of row 2 is
        // at byte 160.
        pc().colourText[((row - 1) * 80 + column - 1) * 2] = code;
        pc().colourText[((row - 1) * 80 + column - 1) * 2 + 1] = attribute;
    }
    Rgb DacColour(int index) {
        const uint8_t* e = &pc().dac[index * 3];
        // The colour a pixel must have when it shows this DAC entry: its three 6-bit components
        // widened by DacTo8Bit.
        return {platform::DacTo8Bit(e[0]), platform::DacTo8Bit(e[1]), platform::DacTo8Bit(e[2])};
    }
    void SetDac(int index, uint8_t r, uint8_t g, uint8_t b) {
        pc().dac[index * 3] = r;
        pc().dac[index * 3 + 1] = g;
        pc().dac[index * 3 + 2] = b;
    }
    // Every one of the glyph's rows gets the same bits, so the glyph is a set of full-height
    // stripes.
    void SetGlyph(uint8_t code, uint8_t rowBits) { pc().font[code].fill(rowBits); }

    std::vector<uint8_t> frame_ = std::vector<uint8_t>(FrameBytes);
};

TEST(DacTo8Bit, EveryComponentValue) {
    for (int v = 0; v < 64; ++v) {
        // The top two bits repeated below the six: 0 -> 0, 63 -> 255, and strictly rising.
        const int expected = v * 4 + v / 16;
        EXPECT_EQ(platform::DacTo8Bit(static_cast<uint8_t>(v)), expected) << v;
    }
    EXPECT_EQ(platform::DacTo8Bit(63), 255);
    EXPECT_EQ(platform::DacTo8Bit(0), 0);
}

// A fully set glyph with attribute 0x01 makes the sampled pixel foreground colour 1, which shows
// DAC entry 1; all 64 component values are swept through it.
TEST_F(RendererTest, EveryDacValueReachesThePixels) {
    SetGlyph('A', 0xFF);
    Put(1, 1, 'A', 0x01);
    for (int v = 0; v < 64; ++v) {
        SetDac(1, static_cast<uint8_t>(v), static_cast<uint8_t>(63 - v), static_cast<uint8_t>(v / 2));
        Render();
        // Equals v * 4 + v / 16, because the shift leaves the low two bits clear for the top two
        // bits.
        const Rgb expected{static_cast<uint8_t>((v << 2) | (v >> 4)),
                           static_cast<uint8_t>(((63 - v) << 2) | ((63 - v) >> 4)),
                           static_cast<uint8_t>(((v / 2) << 2) | ((v / 2) >> 4))};
        EXPECT_EQ(CellPixel(1, 1, 3, 5), expected) << v;
    }
}

TEST_F(RendererTest, AttributeColoursGoThroughTheDacMapping) {
    struct Case {
        uint8_t colour;
        int dacIndex;
    };
    // Colours 0 to 7 show DAC entries 0 to 7 except 6, which shows entry 20; colours 8 to 15 show
    // entries 56 to 63.
    const Case cases[] = {{0, 0},  {1, 1},  {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 20},  {7, 7},
                          {8, 56}, {9, 57}, {10, 58}, {11, 59}, {12, 60}, {13, 61}, {14, 62}, {15, 63}};
    // Each of the 64 entries gets distinct components, so a wrong index shows as a wrong colour.
    for (int i = 0; i < 64; ++i) SetDac(i, static_cast<uint8_t>(i), static_cast<uint8_t>(63 - i), 5);
    SetGlyph('#', 0xF0);  // left four dots foreground, the rest background
    for (const Case& c : cases) {
        Put(1, 1, '#', c.colour);
        // The second cell uses the same colour as its background, and dot 7 there is background;
        // only colours below 8 are checked this way because the background takes three bits.
        Put(2, 1, '#', static_cast<uint8_t>((c.colour & 7) << 4));
        Render();
        EXPECT_EQ(CellPixel(1, 1, 0, 0), DacColour(c.dacIndex)) << int{c.colour};
        if (c.colour < 8) {
            EXPECT_EQ(CellPixel(2, 1, 7, 0), DacColour(c.dacIndex)) << int{c.colour};
        }
    }
}

// Each of the 256 codes sits in its own cell, 80 per row, with only its rightmost dot set;
// attribute 0x1E makes foreground 14 (DAC 62) on background 1 (DAC 1). The ninth pixel column
// copies the eighth dot only for codes 0xC0 to 0xDF.
TEST_F(RendererTest, NinthColumnRepeatsOnlyForLineGraphics) {
    for (int code = 0; code < 256; ++code) {
        SetGlyph(static_cast<uint8_t>(code), 0x01);  // only the eighth dot set
        Put(1 + code % 80, 1 + code / 80, static_cast<uint8_t>(code), 0x1E);
    }
    Render();
    const Rgb foreground = DacColour(62), background = DacColour(1);
    for (int code = 0; code < 256; ++code) {
        const int column = 1 + code % 80, row = 1 + code / 80;
        const bool repeats = code >= 0xC0 && code <= 0xDF;
        EXPECT_EQ(CellPixel(column, row, 7, 4), foreground) << code;
        EXPECT_EQ(CellPixel(column, row, 8, 4), repeats ? foreground : background) << code;
        EXPECT_EQ(CellPixel(column, row, 6, 4), background) << code;
    }
}

// 0xFE leaves the eighth dot clear, so even a line-graphics code shows background in the ninth
// column.
TEST_F(RendererTest, NinthColumnIsBackgroundWhenTheEighthIsClear) {
    SetGlyph(0xC4, 0xFE);
    Put(1, 1, 0xC4, 0x1E);
    Render();
    EXPECT_EQ(CellPixel(1, 1, 8, 0), DacColour(1));
}

TEST_F(RendererTest, LoadedGlyphShowsDotForDot) {
    const platform::GlyphBitmap mark = {0x00, 0x7C, 0x82, 0xAA, 0xAA, 0x82, 0x92, 0x82,
                                        0xAA, 0xBA, 0x92, 0x82, 0x82, 0x7C, 0x00, 0x00};
    // A count of 1 loads the 16-row bitmap for the one code given.
    platform::BiosLoadFont(0xCE, 1, mark.data());
    const platform::GlyphBitmap corner = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFE, 0xFE, 0xFC, 0xF8, 0xE0};
    platform::BiosLoadFont(0xD5, 1, corner.data());
    Put(10, 5, 0xCE, 0x3B);
    Put(11, 5, 0xD5, 0x03);
    Render();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
            // The top bit of a row is its leftmost dot; codes 0xCE and 0xD5 both lie in the
            // line-graphics range, so the ninth column repeats bit 0, which the mark never sets.
            const bool markSet = x < 8 && (mark[y] >> (7 - x)) & 1;
            const bool cornerSet = x < 8 ? (corner[y] >> (7 - x)) & 1 : corner[y] & 1;
            // Attribute 0x3B is foreground 11 (DAC 59) on background 3; 0x03 is foreground 3 on
            // background 0.
            EXPECT_EQ(CellPixel(10, 5, x, y), DacColour(markSet ? 59 : 3)) << x << "," << y;
            EXPECT_EQ(CellPixel(11, 5, x, y), DacColour(cornerSet ? 3 : 0)) << x << "," << y;
        }
    }
}

TEST_F(RendererTest, BlinkingForegroundAndEightBackgrounds) {
    struct Case {
        uint64_t frame;
        bool shown;
    };
    // The foreground shows for frames 0 to 15 and 32 to 47 and hides for 16 to 31 and 48: a
    // 32-frame period, half on.
    const Case cases[] = {{0, true},  {15, true}, {16, false}, {31, false},
                          {32, true}, {47, true}, {48, false}};
    SetGlyph('X', 0xFF);
    Put(1, 1, 'X', 0xF9);  // blinking light blue on light grey (the background's bit 7 is the blink)
    Put(2, 1, 'X', 0x79);  // the same without blink
    for (const Case& c : cases) {
        pc().frame = c.frame;
        Render();
        // 0xF9 is foreground 9 (DAC 57) on background 7 once bit 7 is taken as the blink.
        EXPECT_EQ(CellPixel(1, 1, 4, 4), DacColour(c.shown ? 57 : 7)) << c.frame;
        EXPECT_EQ(CellPixel(2, 1, 4, 4), DacColour(57)) << c.frame;
    }
    // With an empty glyph the blinking cell shows only its background, here at frame 48, left from
    // the last case.
    SetGlyph('X', 0x00);
    Render();
    EXPECT_EQ(CellPixel(1, 1, 4, 4), DacColour(7));
}

TEST(CursorScanLines, BiosShapesOnTheSixteenLineCell) {
    struct Case {
        uint8_t start, end;
        bool visible;
        int first, last;
    };
    const Case cases[] = {
        {6, 7, true, 13, 14},     // the standard underline
        {0, 7, true, 0, 15},      // block (overwrite)
        {7, 7, true, 14, 14},     // one line
        {5, 7, true, 12, 14},     // three lines keep their height
        {4, 7, true, 8, 15},      // taller and starting low: lower half
        {1, 7, true, 1, 15},      // taller and starting high: to the bottom
        {0, 3, true, 0, 3},       // within the top lines: as given
        {0x26, 7, false, 0, 0},   // bit 5: hidden
        {0x20, 7, false, 0, 0},   // hidden block
        {13, 14, true, 13, 14},   // already in 16-line units
        {0, 15, true, 0, 15},     // full 16-line block
        {14, 31, true, 14, 15},   // clipped at the cell's last line
        {7, 6, false, 0, 0},      // start after end
        {0x46, 7, true, 13, 14},  // bit 6 is no hiding bit
    };
    for (const Case& c : cases) {
        const platform::CursorLines lines = platform::CursorScanLines(c.start, c.end);
        EXPECT_EQ(lines.visible, c.visible) << int{c.start} << "-" << int{c.end};
        // Lines are compared only for visible shapes.
        if (c.visible) {
            EXPECT_EQ(lines.first, c.first) << int{c.start} << "-" << int{c.end};
            EXPECT_EQ(lines.last, c.last) << int{c.start} << "-" << int{c.end};
        }
    }
}

TEST_F(RendererTest, CursorDrawnInForegroundOnItsLinesAndBlinking) {
    struct Case {
        uint64_t frame;
        bool lit;
    };
    // The cursor is lit for frames 0 to 7 and 16 and dark for 8 to 15 and 24: a 16-frame period,
    // half on.
    const Case cases[] = {{0, true}, {7, true}, {8, false}, {15, false}, {16, true}, {24, false}};
    Put(5, 3, ' ', 0x1E);
    // Zero-based position (4, 2) is the cell at 1-based column 5, row 3, which holds a space in
    // yellow on blue.
    platform::BiosSetCursorPosition(4, 2);
    platform::BiosSetCursorShape(6, 7);
    for (const Case& c : cases) {
        pc().frame = c.frame;
        Render();
        for (int y = 0; y < 16; ++y) {
            const bool onLine = c.lit && (y == 13 || y == 14);
            for (int x = 0; x < 9; ++x) {
                ASSERT_EQ(CellPixel(5, 3, x, y), DacColour(onLine ? 62 : 1))
                    << c.frame << ":" << x << "," << y;
            }
        }
    }
    pc().frame = 0;
    platform::BiosSetCursorShape(0x26, 7);
    Render();
    EXPECT_EQ(CellPixel(5, 3, 0, 13), DacColour(1));
}

// Mode 7 draws monoText instead of colourText: the colour page is blank, yet the mono cell's
// attribute 0x0F shows DAC 63.
TEST_F(RendererTest, MonochromeModeShowsTheMonochromePage) {
    SetGlyph('M', 0xFF);
    pc().monoText[0] = 'M';
    pc().monoText[1] = 0x0F;
    Put(1, 1, ' ', 0x00);
    pc().videoMode = 7;
    Render();
    EXPECT_EQ(CellPixel(1, 1, 2, 2), DacColour(63));
}

}  // namespace
