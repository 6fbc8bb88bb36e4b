// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/screen/palette.h"

#include "appgen/shell/glyphs.h"
#include "tests/support/machine_fixture.h"

namespace {

using vasktest::MachineTest;

class PaletteTest : public MachineTest {
  protected:
    void SetBase(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
        appgen::SetDacColour(index, r, g, b);
        appgen::SaveBasePalette();
    }
    std::array<uint8_t, 3> Dac(uint8_t index) {
        uint8_t r, g, b;
        appgen::GetDacColour(index, r, g, b);
        return {r, g, b};
    }
};

TEST_F(PaletteTest, BrightnessScalesEveryComponentRoundingDown) {
    SetBase(9, 63, 62, 1);
    struct Case {
        uint8_t level;
        std::array<uint8_t, 3> rgb;
    };
    const Case cases[] = {{63, {63, 62, 1}}, {31, {31, 30, 0}}, {1, {1, 0, 0}}, {0, {0, 0, 0}}};
    for (const Case& c : cases) {
        appgen::SetBrightness(c.level);
        EXPECT_EQ(Dac(9), c.rgb) << int(c.level);
    }
}

TEST_F(PaletteTest, FullAndZeroBrightnessOverAllEntries) {
    appgen::Palette before;
    appgen::ReadPalette(before);
    appgen::SaveBasePalette();
    appgen::SetBrightness(0);
    for (uint8_t v : pc().dac) ASSERT_EQ(v, 0);
    appgen::SetBrightness(63);
    appgen::Palette after;
    appgen::ReadPalette(after);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(after[i].red, before[i].red);
        EXPECT_EQ(after[i].green, before[i].green);
        EXPECT_EQ(after[i].blue, before[i].blue);
    }
}

TEST_F(PaletteTest, FadesTakeSixtyFourFramesPlusTheirDelays) {
    struct Case {
        bool in;
        uint16_t delayMs;
    };
    appgen::SaveBasePalette();
    for (const Case c : {Case{true, 0}, Case{false, 0}, Case{false, 35}, Case{true, 25}}) {
        const uint64_t frame = pc().frame, us = pc().elapsedUs;
        c.in ? appgen::FadeIn(c.delayMs) : appgen::FadeOut(c.delayMs);
        EXPECT_EQ(pc().frame - frame, 64u);
        EXPECT_GE(pc().elapsedUs - us, 64u * c.delayMs * 1000);
        const uint8_t grey = c.in ? 42 : 0;
        EXPECT_EQ(Dac(7), (std::array<uint8_t, 3>{grey, grey, grey}));
    }
}

TEST_F(PaletteTest, WritePaletteWithoutSavingIsUndoneByTheNextBrightnessStep) {
    const appgen::Palette base = appgen::BasePalette;
    appgen::Palette p{};
    appgen::WritePalette(p);
    EXPECT_EQ(Dac(7), (std::array<uint8_t, 3>{0, 0, 0}));
    appgen::SetBrightness(63);
    EXPECT_EQ(Dac(7), (std::array<uint8_t, 3>{base[7].red, base[7].green, base[7].blue}));
}

TEST_F(PaletteTest, DacPortsAutoIncrementTheirIndex) {
    platform::OutPort(0x3C8, 255);
    for (int v : {1, 2, 3, 4, 5, 6}) platform::OutPort(0x3C9, uint8_t(v));
    EXPECT_EQ(Dac(255), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(Dac(0), (std::array<uint8_t, 3>{4, 5, 6}));  // the index wraps
    platform::OutPort(0x3C7, 255);
    const uint8_t read[] = {platform::InPort(0x3C9), platform::InPort(0x3C9), platform::InPort(0x3C9),
                            platform::InPort(0x3C9)};
    EXPECT_EQ(read[3], 4);
}

TEST_F(PaletteTest, StandardTextColoursThroughTheAttributeMapping) {
    struct Case {
        uint8_t colour;
        std::array<uint8_t, 3> rgb;
    };
    const Case cases[] = {{0, {0, 0, 0}},     {1, {0, 0, 42}},   {3, {0, 42, 42}},   {6, {42, 21, 0}},
                          {7, {42, 42, 42}},  {8, {21, 21, 21}}, {11, {21, 63, 63}}, {13, {63, 21, 63}},
                          {14, {63, 63, 21}}, {15, {63, 63, 63}}};
    for (const Case& c : cases)
        EXPECT_EQ(Dac(platform::AttributeToDacIndex(c.colour)), c.rgb) << int(c.colour);
}

TEST_F(PaletteTest, CustomGlyphsReplaceTheirCodesOnly) {
    const auto standard = platform::StandardFont();
    appgen::LoadCustomGlyphs();
    for (int code = 0; code < 256; ++code) {
        const bool custom = code >= 0xCE && code <= 0xD8;
        EXPECT_EQ(pc().loadedGlyphs.test(code), custom) << code;
        const auto& expected = custom ? appgen::CustomGlyphs[code - 0xCE].bitmap : standard[code];
        EXPECT_EQ(pc().font[code], expected) << code;
    }
    appgen::Glyph one{};
    one.fill(0x81);
    appgen::LoadGlyphRange(0x41, 0x41, &one);
    EXPECT_EQ(pc().font[0x41], one);
    EXPECT_EQ(pc().font[0x42], standard[0x42]);
}

TEST(StandardFont, HasRecognisableCp437Shapes) {
    const auto& font = platform::StandardFont();
    EXPECT_EQ(font[0xDB], (platform::GlyphBitmap{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(font[0x20], platform::GlyphBitmap{});
    EXPECT_EQ(font[0xDF][0], 0xFF);  // upper half block
    EXPECT_EQ(font[0xDF][15], 0x00);
    EXPECT_NE(font[0x01], platform::GlyphBitmap{});  // control codes have glyphs
}

}  // namespace
