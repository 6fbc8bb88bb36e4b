// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/screen/colour_text.h"
#include "appgen/screen/console.h"
#include "tests/support/machine_fixture.h"

namespace {

using appgen::Text;
using vasktest::MachineTest;

TEST(PipeNumber, ReadsOnlyTheStatedForms) {
    struct Case {
        const char* pair;
        bool isNumber;
        int value;
    };
    const Case cases[] = {
        {"00", true, 0},  {"07", true, 7},  {"15", true, 15}, {"23", true, 23}, {"99", true, 99},
        {" 5", true, 5},  {"+5", true, 5},  {"-5", true, -5}, {"$5", true, 5},  {"$B", true, 11},
        {"$f", true, 15}, {"5 ", false, 0}, {"  ", false, 0}, {"+ ", false, 0}, {"$G", false, 0},
        {"-x", false, 0}, {"ab", false, 0}, {"1a", false, 0}, {"a1", false, 0}, {"$ ", false, 0},
    };
    for (const Case& c : cases) {
        int value = -1000;
        const bool isNumber = appgen::ReadPipeNumber(c.pair[0], c.pair[1], value);
        EXPECT_EQ(isNumber, c.isNumber) << '"' << c.pair << '"';
        if (c.isNumber) {
            EXPECT_EQ(value, c.value) << '"' << c.pair << '"';
        }
    }
}

TEST(VisibleLength, CountsCellsNotCodes) {
    struct Case {
        const char* text;
        int length;
    };
    const Case cases[] = {
        {"", 0},
        {"|11|19 YES |16 no ", 9},
        {"|11 yes |19 NO ", 9},
        {"are you sure you wish to abort? ", 32},
        {"abc|03", 3},  // a code at the end writes nothing
        {"abc|", 4},    // '|' too close to the end is a character
        {"ab|0", 4},
        {"|1a", 3},   // digit and letter: three characters
        {"|5 x", 4},  // digit and blank: not a code
        {"|99x", 1},  // a number outside 0-23 is still a code
        {"|-5x", 1},
        {"100% sure", 9},
    };
    for (const Case& c : cases) EXPECT_EQ(appgen::VisibleLength(c.text), c.length) << '"' << c.text << '"';
    EXPECT_EQ(appgen::VisibleLength(appgen::RepeatChar(255, 'x')), 255);
}

class WriteTextTest : public MachineTest {};

TEST_F(WriteTextTest, ColourCodesAndAttributes) {
    struct Case {
        const char* text;
        uint8_t foreground, background;
        const char* cells;  // expected characters from column 1
        std::vector<uint8_t> attrs;
    };
    const Case cases[] = {
        {"|11|19 YES |16 no ", 3, 0, " YES  no ", {0x3B, 0x3B, 0x3B, 0x3B, 0x3B, 0x0B, 0x0B, 0x0B, 0x0B}},
        {"| 5a|+5b|$5c|05d", 7, 0, "abcd", {0x05, 0x05, 0x05, 0x05}},
        {"|$Bx", 7, 0, "x", {0x0B}},
        {"|1ax", 2, 0, "|1ax", {0x02, 0x02, 0x02, 0x02}},
        {"%|03v%", 11, 0, "%v%", {0x0B, 0x03, 0x03}},
        {"|50x|-1y", 4, 1, "xy", {0x14, 0x14}},  // out of range: no change
        {"a|", 7, 0, "a|", {0x07, 0x07}},
    };
    for (const Case& c : cases) {
        FillPage('.', 0x70);
        appgen::WriteColourText(1, 10, c.foreground, c.background, c.text);
        const std::string expected = c.cells;
        EXPECT_EQ(RowText(10).substr(0, expected.size() + 1), expected + ".") << c.text;
        for (size_t i = 0; i < c.attrs.size(); ++i)
            EXPECT_EQ(AttrAt(int(i) + 1, 10), c.attrs[i]) << c.text << " @" << i;
    }
}

TEST_F(WriteTextTest, LongColourTextFillsConsecutiveCellsAndStopsAtThePageEnd) {
    // 255 visible characters ending in 'z': the output column runs past 255 without wrapping back.
    const Text text = appgen::RepeatChar(254, 'a') + Text("z");
    struct Case {
        uint8_t column, row;
        int lastColumn, lastRow;  // where 'z' lands; 0 when it lies past the page
        int untouchedColumn, untouchedRow;
    };
    const Case cases[] = {
        {2, 2, 16, 5, 80, 1},  // 81 + 254 = cell 335
        {1, 1, 15, 4, 16, 4},
        {80, 25, 0, 0, 80, 24},  // only the last cell of the page is written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.column) << "," << int(c.row));
        FillPage('.', 0x07);
        appgen::WriteColourText(c.column, c.row, 14, 1, text);
        if (c.lastRow) {
            EXPECT_EQ(CharAt(c.lastColumn, c.lastRow), 'z');
            EXPECT_EQ(AttrAt(c.lastColumn, c.lastRow), 0x1E);
        }
        EXPECT_EQ(CharAt(c.column, c.row), 'a');
        EXPECT_EQ(CharAt(c.untouchedColumn, c.untouchedRow), '.');
    }
    EXPECT_EQ(CharAt(1, 25), '.');
}

TEST_F(WriteTextTest, PlainWritesWrapAndAttributeArithmetic) {
    FillPage('.', 0x07);
    appgen::WriteText(80, 3, 15, 3, "ab");
    EXPECT_EQ(CharAt(80, 3), 'a');
    EXPECT_EQ(CharAt(1, 4), 'b');
    EXPECT_EQ(AttrAt(80, 3), 0x3F);
    appgen::WriteText(1, 1, 0x8D, 0, "E");
    EXPECT_EQ(AttrAt(1, 1), 0x8D);
    appgen::WriteText(80, 25, 7, 0, "xyz");  // nothing past the last cell
    EXPECT_EQ(CharAt(80, 25), 'x');
    appgen::WriteText(1, 25, 7, 1, appgen::RepeatChar(80, ' '));
    EXPECT_EQ(RowText(25), std::string(80, ' '));
    EXPECT_EQ(CharAt(80, 24), '.');
    EXPECT_TRUE(appgen::RepeatChar(0, 'x').Empty());
}

TEST_F(WriteTextTest, ClearScreenBlanksAndHomesTheCursor) {
    FillPage('x', 0x4E);
    appgen::GotoXY(40, 12);
    appgen::ClearScreen(0x1F);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' '));
    EXPECT_EQ(AttrAt(1, 1), 0x1F);
    EXPECT_EQ(AttrAt(80, 25), 0x1F);
    EXPECT_EQ(pc().cursor.column, 0);
    EXPECT_EQ(pc().cursor.row, 0);
}

TEST_F(WriteTextTest, MonochromeModeWritesTheMonochromePage) {
    platform::BiosSetVideoMode(7);
    appgen::InitScreen();
    EXPECT_EQ(appgen::VideoSegment, platform::MonoTextSegment);
    appgen::WriteText(2, 1, 7, 0, "m");
    EXPECT_EQ(pc().monoText[2], 'm');
    EXPECT_NE(pc().colourText[2], 'm');
    platform::BiosSetVideoMode(3);
    appgen::InitScreen();
    EXPECT_EQ(appgen::VideoSegment, platform::ColourTextSegment);
}

}  // namespace
